// Every export of the driver libraries that is handed a device holds it for
// the call (driverlib::DeviceCall), so that a DevClose on another thread waits
// for the call instead of deleting the device under it. Checked from each
// library's list of exports against the definitions in its sources: a new
// export that uses its handle any other way is named here.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/Paths.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The export names of a library folder; a decorated C++ name gives its function name.
std::vector<std::string> ExportNames(const std::string& folder) {
  std::istringstream list(ReadText(testing_paths::sourcePath(folder + "/exports.def.part")));
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty()) continue;
    if (line.rfind("_Z", 0) == 0) {
      size_t digits = 2;
      while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
      line = line.substr(digits, std::stoul(line.substr(2, digits - 2)));
    }
    names.push_back(line);
  }
  return names;
}

// The C++ sources of a library folder, one after the other.
std::string Sources(const std::string& folder) {
  std::string text;
  WIN32_FIND_DATAA found;
  const std::string base = testing_paths::sourcePath(folder) + "/";
  HANDLE search = FindFirstFileA((base + "*.cpp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return text;
  do {
    text += ReadText(base + found.cFileName) + "\n";
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return text;
}

size_t Matching(const std::string& text, size_t open, char up, char down) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == up) ++depth;
    if (text[i] == down && --depth == 0) return i;
  }
  return std::string::npos;
}

struct Definition {
  bool found = false;
  std::string params, body;
};

// The definition of `name` (not a call of it): its parameter list and body.
Definition Find(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name + "("); at != std::string::npos;
       at = text.find(name + "(", at + 1)) {
    if (at > 0 && IsWordChar(text[at - 1])) continue;
    const size_t open = at + name.size();
    const size_t close = Matching(text, open, '(', ')');
    if (close == std::string::npos) break;
    const size_t next = text.find_first_not_of(" \t\r\n", close + 1);
    if (next == std::string::npos || text[next] != '{') continue;
    const size_t end = Matching(text, next, '{', '}');
    if (end == std::string::npos) break;
    return {true, text.substr(open + 1, close - open - 1), text.substr(next, end - next + 1)};
  }
  return {};
}

// The name of the device parameter ("" when the function takes no device or
// leaves its device parameter unnamed, and so cannot touch it).
std::string DeviceParameter(const std::string& params) {
  std::string param;
  std::istringstream list(params);
  while (std::getline(list, param, ',')) {
    const size_t first = param.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    param = param.substr(first);
    // DevHandle, or a device class such as DevTemp* (not DeviceDescriptor*).
    if (param.rfind("Dev", 0) != 0 || param.size() < 4 ||
        !std::isupper(static_cast<unsigned char>(param[3])))
      continue;
    size_t end = param.find_last_not_of(" \t\r\n");
    size_t start = end;
    while (start > 0 && IsWordChar(param[start - 1])) --start;
    std::string name = param.substr(start, end - start + 1);
    return name == "DevHandle" || !IsWordChar(param[end]) ? "" : name;
  }
  return "";
}

// The identifier right before position `at` (spaces and one template
// argument list skipped); `at` is left at its first character.
std::string WordBefore(const std::string& text, size_t& at) {
  while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1]))) --at;
  if (at > 0 && text[at - 1] == '>') {
    int depth = 0;
    while (at > 0) {
      char c = text[--at];
      if (c == '>') ++depth;
      if (c == '<' && --depth == 0) break;
    }
  }
  size_t end = at;
  while (at > 0 && IsWordChar(text[at - 1])) --at;
  return text.substr(at, end - at);
}

// Whether a function holds the device it is handed before it touches it:
// its device parameter is used exactly once, and that once constructs a
// DeviceCall, goes to DevClose's own CloseDevice, or goes to another function
// that holds it.
bool Holds(const std::string& sources, const Definition& d, std::string& why, int depth = 0) {
  const std::string p = DeviceParameter(d.params);
  if (p.empty()) return true;
  std::vector<size_t> uses;
  for (size_t at = d.body.find(p); at != std::string::npos; at = d.body.find(p, at + 1))
    if ((at == 0 || !IsWordChar(d.body[at - 1])) &&
        (at + p.size() >= d.body.size() || !IsWordChar(d.body[at + p.size()])))
      uses.push_back(at);
  if (uses.size() != 1) {
    why = "uses its device " + std::to_string(uses.size()) + " times";
    return false;
  }
  size_t at = uses[0];
  while (at > 0 && std::isspace(static_cast<unsigned char>(d.body[at - 1]))) --at;
  if (at == 0 || d.body[at - 1] != '(') {
    why = "hands its device to no call";
    return false;
  }
  --at;
  const std::string callee = WordBefore(d.body, at);
  if (WordBefore(d.body, at) == "DeviceCall" || callee == "CloseDevice") return true;
  const Definition next = Find(sources, callee);
  if (!next.found || depth > 4) {
    why = "hands its device to " + callee + ", which is not a holder here";
    return false;
  }
  if (!Holds(sources, next, why, depth + 1)) {
    why = callee + " " + why;
    return false;
  }
  return true;
}

TEST(DriverExports, EveryExportHandedADeviceHoldsItForTheCall) {
  const std::string framework = Sources("drivers/framework");
  for (const char* folder : {"drivers/framework", "drivers/rheometer", "drivers/temperature"}) {
    const std::vector<std::string> names = ExportNames(folder);
    ASSERT_FALSE(names.empty()) << folder;
    const std::string sources = Sources(folder) + framework;
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(folder) + ": " + name);
      const Definition d = Find(sources, name);
      ASSERT_TRUE(d.found) << "no definition";
      std::string why;
      EXPECT_TRUE(Holds(sources, d, why)) << why;
    }
  }
}

// The check itself: a definition that looks at the handle before holding it,
// or hands it on twice, is refused; the holding forms pass.
TEST(DriverExports, TheHoldCheckTellsHoldingFromNotHolding) {
  const std::string sources =
      "template <class B> BOOL Hold(DevHandle handle, B b) {\n"
      "  driverlib::DeviceCall call(handle);\n  return b(call.Device());\n}\n"
      "template <class B> BOOL Peek(DevHandle handle, B b) {\n"
      "  if (!driverlib::IsLiveDevice(handle)) return FALSE;\n"
      "  return b(static_cast<DevBase*>(handle));\n}\n"
      "BOOL WINAPI Good(DevHandle h, int v) { return Hold<int>(h, [&](DevBase* d) { return v; }); "
      "}\n"
      "BOOL WINAPI Bad(DevHandle h) { return Peek(h, [](DevBase* d) { return 1; }); }\n"
      "BOOL WINAPI Twice(DevHandle h) { Hold(h, f); return Hold(h, f); }\n"
      "BOOL WINAPI None(DevHandle, void* block) { return TRUE; }\n";
  std::string why;
  EXPECT_TRUE(Holds(sources, Find(sources, "Good"), why)) << why;
  EXPECT_TRUE(Holds(sources, Find(sources, "None"), why)) << why;
  EXPECT_FALSE(Holds(sources, Find(sources, "Bad"), why));
  EXPECT_FALSE(Holds(sources, Find(sources, "Twice"), why));
}

}  // namespace
