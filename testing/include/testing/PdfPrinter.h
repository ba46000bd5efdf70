#pragma once
// The PDF printer of the test session (scripts/wine-session): CUPS with cups-pdf.
#include <string>

namespace testing_pdf {

// The printer's output folder as a Windows path (Wine maps / to Z:); empty
// when the session has no PDF printer.
std::string OutputFolder();

// True where a missing PDF printer is a failure rather than a reason to skip
// (CI sets KANDOR_REQUIRE_PDF_PRINTER=1; a CI environment sets CI).
bool Required();

}  // namespace testing_pdf

// In a printing test: skips without a PDF printer, or fails where one is required.
#define KANDOR_NEED_PDF_PRINTER(available)                                 \
  do {                                                                     \
    if (!(available)) {                                                    \
      if (testing_pdf::Required()) FAIL() << "the PDF printer is missing"; \
      GTEST_SKIP() << "no PDF printer in this session";                    \
    }                                                                      \
  } while (0)
