// Window classes of a library that unloads: they go with it, and the library
// loaded again registers and serves its class anew.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

typedef HWND (*OpenFn)();
typedef void (*CloseFn)();

bool ClassExists(HINSTANCE instance, const char* name) {
  WNDCLASSA wc;
  return GetClassInfoA(instance, name, &wc) != FALSE;
}

}  // namespace

TEST(Reload, ClassesGoWithTheLibraryAndComeBackWithIt) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE lib = LoadLibraryA("owl_reload_library.dll");
    ASSERT_TRUE(lib);
    auto open =
        reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(lib, "OpenReloadWindow")));
    auto close = reinterpret_cast<CloseFn>(
        reinterpret_cast<void*>(GetProcAddress(lib, "CloseReloadWindow")));
    ASSERT_TRUE(open && close);
    HWND window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 4711);
    // Registered for the library's own instance, not for every module.
    EXPECT_TRUE(ClassExists(lib, "OwlReloadTestWindow"));
    EXPECT_FALSE(ClassExists(GetModuleHandleA(nullptr), "OwlReloadTestWindow"));
    close();
    ASSERT_TRUE(FreeLibrary(lib));
    ASSERT_EQ(GetModuleHandleA("owl_reload_library.dll"), nullptr);
    EXPECT_FALSE(ClassExists(lib, "OwlReloadTestWindow"));
    EXPECT_FALSE(ClassExists(nullptr, "OwlReloadTestWindow"));
  }
}
