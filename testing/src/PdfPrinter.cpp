/*
 * Finds the PDF files a printer writes into the folder named by KANDOR_PDF_DIR, and reads them:
 * raw, by page count, or converted by a Linux tool. WaitForPdf returns the path that PdfText and
 * ConvertPdf take, while PageCount takes the bytes from ReadPdf.
 */
#include "testing/PdfPrinter.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_pdf {

std::string OutputFolder() {
  const char* dir = std::getenv("KANDOR_PDF_DIR");
  if (!dir || !*dir) return {};
  // Wine maps Z: to the Unix root by default, so "/tmp/pdf" becomes "Z:\tmp\pdf".
  std::string path = std::string("Z:") + dir;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool Required() {
  for (const char* name : {"KANDOR_REQUIRE_PDF_PRINTER", "CI"}) {
    const char* value = std::getenv(name);
    // The comparison is exact: "0" and "false" count as off, "False" as on.
    if (value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0)
      return true;
  }
  return false;
}

std::string ReadPdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WaitForPdf(const std::string& title, unsigned timeoutMs) {
  const std::string folder = OutputFolder();
  if (folder.empty()) return {};
  for (const DWORD start = GetTickCount();; Sleep(100)) {
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((folder + "\\*" + title + "*.pdf").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
      FindClose(f);
      const std::string path = folder + "\\" + fd.cFileName;
      // The name can appear while the file is still being written. "%%EOF" stands at the end of a
      // PDF, so the search goes on until it is there.
      if (ReadPdf(path).find("%%EOF") != std::string::npos) return path;
    }
    if (GetTickCount() - start >= timeoutMs) return {};
  }
}

size_t PageCount(const std::string& pdf) {
  size_t pages = 0;
  for (const char* key : {"/Type /Page", "/Type/Page"}) {
    const size_t length = std::strlen(key);
    // "/Type /Pages" marks a node of the page tree, not a page, so a key followed by 's' is
    // skipped: one "/Type /Pages" and two "/Type /Page" give 2.
    for (size_t p = pdf.find(key); p != std::string::npos; p = pdf.find(key, p + 1))
      if (p + length >= pdf.size() || pdf[p + length] != 's') ++pages;
  }
  return pages;
}

std::string ConvertPdf(const std::string& path, const std::string& tool,
                       const std::string& toolSuffix) {
  // By its Unix path ("Z:\\..." is "/..."); Wine does not wait for a Linux process, so the
  // output gets its name only once it is complete.
  std::string unixPath = path.size() > 2 && path[1] == ':' ? path.substr(2) : path;
  for (char& c : unixPath)
    if (c == '\\') c = '/';
  const std::string output = path + ".out";
  // A file left by an earlier call would otherwise be taken for this call's result.
  DeleteFileA(output.c_str());
  // toolSuffix is what the tool itself adds to its output name. For "a.pdf" and ".ppm" the tool is
  // given "a.pdf.part", writes "a.pdf.part.ppm", and mv turns that into "a.pdf.out".
  std::string cmdline = "Z:\\bin\\sh -c \"" + tool + " '" + unixPath + "' '" + unixPath +
                        ".part' && mv '" + unixPath + ".part" + toolSuffix + "' '" + unixPath +
                        ".out'\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, cmdline.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return {};
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string bytes;
  // An empty result looks the same as one not there yet, so a failed tool costs the full 30
  // seconds.
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(50)) {
    bytes = ReadPdf(output);
    if (!bytes.empty()) break;
  }
  DeleteFileA(output.c_str());
  return bytes;
}

std::string PdfText(const std::string& path) { return ConvertPdf(path, "pdftotext -layout", ""); }

}  // namespace testing_pdf
