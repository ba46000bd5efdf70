#pragma once
// Counts the live GDI objects of the test process. GetGuiResources answers 0 under Wine, so the
// handle table is probed instead: Wine takes a handle whose upper word is 0 for whatever object
// the table entry of its lower word holds, and GetObjectType names its kind while it lives.
#include <cstddef>

namespace testing_ui {

std::size_t LiveGdiObjects();

}  // namespace testing_ui
