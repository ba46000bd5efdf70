/*
 * Loads each listed DLL by its bare name, so the system's search order finds it, checks which file
 * was loaded and releases it again, with one test case for each library.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

class DeliverableLoad : public ::testing::TestWithParam<const char*> {};

TEST_P(DeliverableLoad, LoadsAndUnloads) {
  HMODULE h = LoadLibraryA(GetParam());
  ASSERT_NE(h, nullptr) << GetParam() << " error " << GetLastError();
  char path[MAX_PATH] = {};
  GetModuleFileNameA(h, path, MAX_PATH);
  // The comparison is case-sensitive: the loaded path must spell the name as it is listed.
  EXPECT_NE(std::string(path).find(GetParam()), std::string::npos);
  EXPECT_TRUE(FreeLibrary(h));
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, DeliverableLoad,
                         ::testing::Values("Plotra.dll", "Mv61.dll", "Mv65.dll", "Mv30.dll",
                                           "Calvex.dll", "Analog.dll", "Wendo.dll"),
                         [](const auto& info) {
                           std::string n = info.param;
                           // "Plotra.dll" becomes "Plotra": gtest does not accept a dot in a
                           // parameter's name.
                           return n.substr(0, n.find('.'));
                         });
