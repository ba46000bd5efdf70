// TVisualObjekt: what every view frame window offers its view. Sixteen
// operations with default bodies; the view reaches its frame only through it.
#pragma once

#include "PlotraExport.h"

#include <owl/defs.h>

class TGadget;

class PLOTRA_API TVisualObjekt {
 public:
  virtual ~TVisualObjekt() = default;
  // Reserved operations: no window overrides them.
  virtual int Reserved1() { return -1; }
  virtual int Reserved2() { return -1; }
  virtual int Reserved3() { return -1; }
  virtual int Reserved4() { return -1; }
  virtual int Reserved5() { return -1; }
  // Creates the window: 1 on success, 0 on failure.
  virtual int Open() { return -1; }
  virtual int Reserved6() { return -1; }
  virtual int CreateControlBar() { return 0; }
  virtual int InsertControlInControlBar(TGadget* gadget) { return 0; }
  virtual int OpenControlBar() { return 0; }
  virtual int DestroyControlBar() { return 0; }
  // Rectangle in per mille of the parent's client area.
  virtual int SetWindowDimension(TRect rect) { return 0; }
  virtual int CreateStatusBar() { return 0; }
  virtual int DestroyStatusBar() { return 0; }
  virtual TWindow* GetWindowPtr() { return nullptr; }
};
