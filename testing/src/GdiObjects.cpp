/*
 * Counts live GDI objects by asking GetObjectType about each index from 1 to 0xFFFF.
 */
#include "testing/GdiObjects.h"

#include <windows.h>

namespace testing_ui {

std::size_t LiveGdiObjects() {
  GdiFlush();
  std::size_t live = 0;
  for (ULONG_PTR index = 1; index <= 0xFFFF; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
  return live;
}

}  // namespace testing_ui
