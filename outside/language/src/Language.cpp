/*
 * Translates texts through one current catalogue that the whole process shares. The first lookup,
 * load or language query runs the ini file's load once; after that g_Current points to the
 * catalogue in use, or is null for plain English. Lookups read that pointer without a lock, while
 * g_Catalogues owns the catalogues and keeps replaced ones alive.
 */
#include <language/Language.h>

#include "Catalogue.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// English wordings of keys that are not English sentences themselves.
struct BuiltInText {
  const char* key;
  const char* english;
};
const BuiltInText kBuiltIn[] = {
    {"TEXTPOS_DEFAULT", "Default"},
    {"TEXTPOS_TOPGRAPHIC", "Top of graphic"},
    {"TEXTPOS_TOPXAXIS", "Top of X axis"},
    {"TEXTPOS_BOTTOMLABELX", "Below X axis label"},
    {"X_TEXTPOS_TOPAXIS", "Top of axis"},
    {"X_TEXTPOS_BOTTOMAXIS", "Bottom of axis"},
    {"X_TEXTPOS_BOTTOMLABELX", "Below X axis label"},
};

const char* const kSegmentTypes[] = {
    "Segment",   "Rotation",        "Oscillation",     "Creep", "Relaxation", "Temperature ramp",
    "Time test", "Frequency sweep", "Amplitude sweep", "Rest",  "Pre-shear",  "Recovery",
};

std::mutex g_Lock;
std::once_flag g_AutoLoad;
// Every catalogue ever installed stays alive so that returned texts stay valid.
std::vector<std::unique_ptr<Catalogue>> g_Catalogues;
std::atomic<const Catalogue*> g_Current{nullptr};

std::string ModuleFolder() {
  HMODULE self = nullptr;
  // The address of a function in this library finds the library's own module; a null module name
  // would give the program's path instead.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ModuleFolder), &self);
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it is treated like a failure.
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string folder(path, n);
  size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

bool IsRelative(const std::string& path) {
  // "C:\de.txt" and "\de.txt" count as absolute, "de.txt" and "lang\de.txt" as relative.
  return !(path.size() > 1 && path[1] == ':') &&
         !(!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

bool Install(const char* path) {
  if (!path) {
    g_Current.store(nullptr);
    return true;
  }
  auto catalogue = std::make_unique<Catalogue>();
  // The file is read before the current catalogue is touched, so a failed load changes nothing.
  if (!catalogue->Load(path)) return false;
  std::lock_guard<std::mutex> guard(g_Lock);
  g_Current.store(catalogue.get());
  g_Catalogues.push_back(std::move(catalogue));
  return true;
}

void LoadCatalogueFromIni() {
  std::string folder = ModuleFolder();
  std::string ini = folder + "Language.ini";
  char name[MAX_PATH] = {};
  GetPrivateProfileStringA("Language", "Catalogue", "", name, sizeof name, ini.c_str());
  if (!name[0]) return;
  std::string path = name;
  if (IsRelative(path)) path = folder + path;
  Install(path.c_str());
}

const char* Lookup(const char* text) {
  std::call_once(g_AutoLoad, LoadCatalogueFromIni);
  const Catalogue* catalogue = g_Current.load();
  // The catalogue comes first, so it can also translate keys that have a built-in wording.
  if (catalogue)
    if (const char* translated = catalogue->Find(text)) return translated;
  for (const BuiltInText& entry : kBuiltIn)
    if (std::strcmp(entry.key, text) == 0) return entry.english;
  return text;
}

}  // namespace

extern "C" const char* WINAPI LangGetText(const char* text, int flag) {
  if (!text) return "";
  if (flag != 1) return text;
  try {
    return Lookup(text);
  } catch (...) {
    // Exceptions must not leave a C interface; the caller gets the untranslated text.
    return text;
  }
}

extern "C" const char* WINAPI LangGetSegmentText(int segmentTypeIndex) {
  const int count = int(sizeof kSegmentTypes / sizeof kSegmentTypes[0]);
  const char* english = segmentTypeIndex >= 0 && segmentTypeIndex < count
                            ? kSegmentTypes[segmentTypeIndex]
                            : kSegmentTypes[0];
  return LangGetText(english, 1);
}

extern "C" BOOL WINAPI LangLoadCatalogue(const char* path) {
  try {
    // The ini load has to be over first. Otherwise the first later lookup would run it and replace
    // the catalogue chosen here.
    std::call_once(g_AutoLoad, LoadCatalogueFromIni);
    return Install(path) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

extern "C" const char* WINAPI LangGetLanguage(void) {
  try {
    // If the load throws, the flag stays unset and the next call tries again.
    std::call_once(g_AutoLoad, LoadCatalogueFromIni);
  } catch (...) {
  }
  const Catalogue* catalogue = g_Current.load();
  return catalogue ? catalogue->Language().c_str() : "English";
}
