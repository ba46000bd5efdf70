#pragma once
// The PDF printer of the test session (scripts/wine-session): CUPS with cups-pdf.
#include <cstddef>
#include <string>

namespace testing_pdf {

// The printer's output folder as a Windows path (Wine maps / to Z:); empty
// when the session has no PDF printer.
std::string OutputFolder();

// True where a missing PDF printer is a failure rather than a reason to skip
// (CI sets KANDOR_REQUIRE_PDF_PRINTER=1; a CI environment sets CI).
bool Required();

// The printer names its file after the job title. Waits until a PDF whose name
// holds `title` is complete (its last "%%EOF" written) and returns its Windows
// path; empty when none came within `timeoutMs`.
std::string WaitForPdf(const std::string& title, unsigned timeoutMs = 60000);

// The file's bytes; empty when it cannot be read.
std::string ReadPdf(const std::string& path);

// The pages of a PDF's bytes ("/Type /Page" objects, not "/Pages").
size_t PageCount(const std::string& pdf);

// The PDF's text as pdftotext lays it out (a Linux program, started through
// the shell); empty when it could not be made.
std::string PdfText(const std::string& path);

// Runs a Linux tool ("pdftoppm -r 100") on the PDF as `tool <pdf> <pdf>.part`; the tool's output
// file, `<pdf>.part` + `toolSuffix`, is read back and removed. Empty when it made none.
std::string ConvertPdf(const std::string& path, const std::string& tool,
                       const std::string& toolSuffix);

}  // namespace testing_pdf

// In a printing test: skips without a PDF printer, or fails where one is required.
#define KANDOR_NEED_PDF_PRINTER(available)                                 \
  do {                                                                     \
    if (!(available)) {                                                    \
      if (testing_pdf::Required()) FAIL() << "the PDF printer is missing"; \
      GTEST_SKIP() << "no PDF printer in this session";                    \
    }                                                                      \
  } while (0)
