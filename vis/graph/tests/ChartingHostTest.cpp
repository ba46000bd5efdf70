#include "graph/ChartingHost.h"

#include <gtest/gtest.h>

// A second initialisation keeps the one top descriptor and does not initialise it again.
TEST(ChartingHost, InitialisesTheLibraryOnce) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WGInit(inst, 0);
  WGTopDesc* top = ChartingTop();
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top->initialised, 0u);
  EXPECT_EQ(top->hostValue, 8u);
  EXPECT_EQ(top->instance, inst);
  HMODULE plotra = GetModuleHandleA("Plotra.dll");
  EXPECT_EQ(reinterpret_cast<FARPROC>(top->pageProc), GetProcAddress(plotra, "PageProc"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(top->graphProc), GetProcAddress(plotra, "GraphProc"));
  top->topFlags = 0;  // InitTop would write 139 again
  WGInit(inst, 0);
  EXPECT_EQ(ChartingTop(), top);
  EXPECT_EQ(top->topFlags, 0u);
}
