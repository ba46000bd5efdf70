// A two-page print-out through the spooler to the session's PDF printer.
#include <owl/printer.h>

#include <gtest/gtest.h>
#include <testing/PdfPrinter.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records what the printer asks for, in order: B and P frame the whole job, D with the page range
// and E frame the document.
class TTwoPages : public TPrintout {
 public:
  using TPrintout::TPrintout;
  // The range here and the limit in HasPage describe the same two pages, so adding a page means
  // changing both.
  void GetDialogInfo(int& minPage, int& maxPage, int& selFrom, int& selTo) override {
    minPage = 1;
    maxPage = 2;
    selFrom = selTo = 0;
  }
  bool HasPage(int page) override { return page <= 2; }
  void PrintPage(int page, TRect& rect, uint) override {
    Pages.push_back(page);
    Rects.push_back(rect);
    // A negative height asks for character height rather than cell height. A quarter of the dots
    // per inch gives quarter-inch letters: at 600 dpi, -150.
    TFont font("Arial", -DC->GetDeviceCaps(LOGPIXELSY) / 4);
    DC->SelectObject(font);
    std::string text = "Kandor page " + std::to_string(page);
    DC->TextOut(rect.left + 100, rect.top + 100, text.c_str());
    // font is a local, so it must leave the DC before the method returns and destroys it.
    DC->RestoreFont();
  }
  void BeginPrinting() override { Calls += "B"; }
  void BeginDocument(int from, int to, uint) override {
    Calls += "D" + std::to_string(from) + std::to_string(to);
  }
  void EndDocument() override { Calls += "E"; }
  void EndPrinting() override { Calls += "P"; }
  std::vector<int> Pages;
  std::vector<TRect> Rects;
  std::string Calls;
};

std::string PdfFolder() { return testing_pdf::OutputFolder(); }

// Newest PDF in the folder whose name contains `part`, waiting for the spooler.
std::string WaitForPdf(const std::string& folder, const std::string& part, DWORD timeoutMs) {
  // Only the 100 ms sleeps are counted, not the time spent searching: a timeout of 30000 means 300
  // rounds.
  for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*.pdf").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName;
        // A file that exists but is still empty is passed over and looked at again in the next
        // round.
        if (name.find(part) != std::string::npos && fd.nFileSizeLow > 0) {
          // This return skips the FindClose after the loop, so the search handle is closed here.
          FindClose(h);
          Sleep(500);  // the backend may still be writing
          return folder + "\\" + name;
        }
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    Sleep(100);
  }
  // An empty string means that no match appeared in time; the caller has to check for it.
  return {};
}

// Page objects of a PDF written without object streams (as the PDF printer does).
int CountPdfPages(const std::string& bytes) {
  int pages = 0;
  // Writers may or may not put a space between the two names, so both spellings are counted.
  for (const char* key : {"/Type /Page", "/Type/Page"}) {
    size_t pos = 0;
    std::string k(key);
    while ((pos = bytes.find(k, pos)) != std::string::npos) {
      pos += k.size();
      // The key also matches the page tree node, "/Type /Pages", which the 's' rules out. Two
      // pages under one node give three matches and a count of 2.
      if (pos < bytes.size() && bytes[pos] != 's') ++pages;
    }
  }
  return pages;
}

}  // namespace

TEST(Printer, TwoPagePrintoutReachesThePdfPrinter) {
  TPrinter printer;
  KANDOR_NEED_PDF_PRINTER(!printer.GetDevice().empty() && !PdfFolder().empty());

  // WaitForPdf looks for this title in the file names; the process id keeps the output of another
  // test process from matching.
  std::string title = "KandorOwlTwoPages" + std::to_string(GetCurrentProcessId());
  TTwoPages printout(title.c_str());
  ASSERT_TRUE(printer.Print(nullptr, printout, false));

  EXPECT_EQ(printout.Pages, (std::vector<int>{1, 2}));
  // Reads as begin printing, document from page 1 to page 2, end document, end printing.
  EXPECT_EQ(printout.Calls, "BD12EP");
  EXPECT_EQ(printer.GetPagesPrinted(), 2);
  ASSERT_EQ(printout.Rects.size(), 2u);
  EXPECT_GT(printout.Rects[0].Width(), 1000);  // device units of a printer page
  EXPECT_EQ(printout.GetPrintDC(), nullptr);   // the context is gone after printing

  std::string pdf = WaitForPdf(PdfFolder(), title, 30000);
  ASSERT_FALSE(pdf.empty()) << "no PDF in " << PdfFolder();
  std::ifstream in(pdf, std::ios::binary);
  // The parentheses around the first iterator keep this a variable; without them the line would
  // declare a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(CountPdfPages(bytes), 2);
  DeleteFileA(pdf.c_str());
}

TEST(Printer, AMissingPrinterIsReportedAsAPrintingError) {
  TPrinter printer;
  printer.SetDevice("No Such Printer 4711");
  TTwoPages printout("never");
  try {
    printer.Print(nullptr, printout, false);
    FAIL() << "printing to a missing printer succeeded";
  } catch (const TXPrinter& e) {
    EXPECT_NE(std::string(e.why()).find("No Such Printer 4711"), std::string::npos) << e.why();
  }
  // The error has to come before the first page: PrintPage was not called and the page count stays
  // 0.
  EXPECT_TRUE(printout.Pages.empty());
  EXPECT_EQ(printer.GetPagesPrinted(), 0);
}
