// The library's host-held descriptor tables (defined with the library settings).
#pragma once

#include "LibrarySettings.h"
