// All headers of the window class library.
#pragma once

#include <owl/defs.h>
#include <owl/module.h>
#include <owl/eventhandler.h>
#include <owl/window.h>
#include <owl/dialog.h>
#include <owl/controls.h>
#include <owl/commctrls.h>
#include <owl/propsheet.h>
#include <owl/framewin.h>
#include <owl/gadgets.h>
#include <owl/gdiobject.h>
#include <owl/dc.h>
#include <owl/metafile.h>
#include <owl/clipboard.h>
#include <owl/thread.h>
#include <owl/printer.h>
#include <owl/except.h>
#include <owl/validate.h>
#include <owl/objstrm.h>
#include <owl/commdlg.h>
