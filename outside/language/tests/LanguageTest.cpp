/*
 * Checks translation in the library this process has loaded, first without a catalogue and then
 * with one written to a temporary folder. The last test loads a copy of the library to see the ini
 * file take effect. The catalogue is shared by the whole process, so each test ends by going back
 * to English.
 */
#include <language/Language.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string TempFolder() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string folder =
      std::string(path) + "langtest_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode writes the line ends as given, so the mix of \r\n and \n in kGerman reaches the
  // parser.
  std::ofstream(path, std::ios::binary) << text;
}

const char kGerman[] =
    "# test catalogue\r\n"
    "@language\tDeutsch\r\n"
    "Graph layout\tGrafik-Layout\r\n"
    "Axes\tAchsen\n"
    "Tab\\there\tTab\\tdort\\\\\n"
    "TEXTPOS_DEFAULT\tStandard\n"
    "Rotation\tRotation (D)\n"
    "a line without a tab\n";

class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { LangLoadCatalogue(nullptr); }
};

TEST_F(LanguageTest, EnglishWithoutCatalogue) {
  const char text[] = "Graph layout";
  // Compares pointers, not characters: an untranslated text must come back as the caller's own.
  EXPECT_EQ(LangGetText(text, 1), text);  // the key itself comes back
  EXPECT_STREQ(LangGetText("TEXTPOS_DEFAULT", 1), "Default");
  EXPECT_STREQ(LangGetText("X_TEXTPOS_BOTTOMAXIS", 1), "Bottom of axis");
  EXPECT_STREQ(LangGetText(nullptr, 1), "");
  EXPECT_STREQ(LangGetLanguage(), "English");
  EXPECT_STREQ(LangGetSegmentText(2), "Oscillation");
  EXPECT_STREQ(LangGetSegmentText(-1), "Segment");
  EXPECT_STREQ(LangGetSegmentText(9999), "Segment");
}

TEST_F(LanguageTest, CatalogueTranslatesTextsAndSegments) {
  std::string path = TempFolder() + "german.txt";
  WriteFile(path, kGerman);
  ASSERT_TRUE(LangLoadCatalogue(path.c_str()));
  EXPECT_STREQ(LangGetLanguage(), "Deutsch");
  EXPECT_STREQ(LangGetText("Graph layout", 1), "Grafik-Layout");
  EXPECT_STREQ(LangGetText("Axes", 1), "Achsen");
  // The file holds the escapes \t and \\, so both the key and the translation must be unescaped
  // for this to match.
  EXPECT_STREQ(LangGetText("Tab\there", 1), "Tab\tdort\\");
  EXPECT_STREQ(LangGetText("TEXTPOS_DEFAULT", 1), "Standard");
  EXPECT_STREQ(LangGetText("Not in the catalogue", 1), "Not in the catalogue");
  EXPECT_STREQ(LangGetText("Graph layout", 0), "Graph layout");
  EXPECT_STREQ(LangGetSegmentText(1), "Rotation (D)");

  const char* kept = LangGetText("Axes", 1);
  EXPECT_FALSE(LangLoadCatalogue((path + ".missing").c_str()));
  EXPECT_STREQ(LangGetText("Axes", 1), "Achsen");  // failed load keeps the catalogue
  ASSERT_TRUE(LangLoadCatalogue(nullptr));
  EXPECT_STREQ(LangGetText("Axes", 1), "Axes");
  EXPECT_STREQ(kept, "Achsen");  // texts handed out stay valid
}

// A translated installation needs only Language.ini and a catalogue next to
// the library. A renamed copy of the library runs in its own folder so the
// shared output folder gets no ini file.
TEST_F(LanguageTest, IniFileNextToTheLibraryInstallsTheCatalogue) {
  std::string folder = TempFolder();
  char self[MAX_PATH];
  HMODULE module = GetModuleHandleA("Language.dll");
  ASSERT_NE(module, nullptr);
  GetModuleFileNameA(module, self, MAX_PATH);
  // Under another name the copy loads as a separate module with its own globals, so its first
  // lookup reads the ini file in this folder.
  std::string copy = folder + "LanguageCopy.dll";
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  WriteFile(folder + "Language.ini", "[Language]\r\nCatalogue=de.txt\r\n");
  WriteFile(folder + "de.txt", kGerman);

  HMODULE library = LoadLibraryA(copy.c_str());
  ASSERT_NE(library, nullptr);
  auto getText = reinterpret_cast<decltype(&LangGetText)>(
      reinterpret_cast<void*>(GetProcAddress(library, "LangGetText")));
  ASSERT_NE(getText, nullptr);
  EXPECT_STREQ(getText("Axes", 1), "Achsen");
  FreeLibrary(library);
  EXPECT_STREQ(LangGetText("Axes", 1), "Axes");  // this process's own library is untouched
}

}  // namespace
