#include "testing/PdfPrinter.h"

#include <cstdlib>
#include <cstring>

namespace testing_pdf {

std::string OutputFolder() {
  const char* dir = std::getenv("KANDOR_PDF_DIR");
  if (!dir || !*dir) return {};
  std::string path = std::string("Z:") + dir;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool Required() {
  for (const char* name : {"KANDOR_REQUIRE_PDF_PRINTER", "CI"}) {
    const char* value = std::getenv(name);
    if (value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0)
      return true;
  }
  return false;
}

}  // namespace testing_pdf
