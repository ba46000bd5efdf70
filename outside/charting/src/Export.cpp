// The page as a picture: metafiles, DIB files, the clipboard and the printer.
#include "Paint.h"

#include <commdlg.h>

#include <cstring>
#include <memory>

using namespace wct;

namespace {

// Enhanced metafile of the page in page-window pixels; path null for one in memory.
HENHMETAFILE pageEnhMetaFile(WGPageDesc* page, const char* path) {
  SIZE size = PageSize(page);
  HDC ref = GetDC(nullptr);
  double mmPerPxX = double(GetDeviceCaps(ref, HORZSIZE)) / GetDeviceCaps(ref, HORZRES);
  double mmPerPxY = double(GetDeviceCaps(ref, VERTSIZE)) / GetDeviceCaps(ref, VERTRES);
  // The frame is in hundredths of a millimetre. On a screen 508 mm and 1920 pixels wide, a page of
  // 800 pixels gives 800 * 0.26458 * 100, cut to 21166.
  RECT frame{0, 0, LONG(size.cx * mmPerPxX * 100), LONG(size.cy * mmPerPxY * 100)};
  // The description is two strings with a null after each and one more at the end. The last null
  // comes from c_str(), and the embedded ones survive because they are appended as single
  // characters.
  std::string desc = std::string("wct32d") + '\0' + page->title + '\0';
  HDC dc = CreateEnhMetaFileA(ref, path, &frame, desc.c_str());
  ReleaseDC(nullptr, ref);
  if (!dc) return nullptr;
  int k = MetafileScale(size);
  SetMapMode(dc, MM_ANISOTROPIC);
  // The window extent is k times the viewport extent. With k = 4, a page of 800 x 600 is drawn in
  // 3200 x 2400 logical units that still cover 800 x 600 pixels, so positions are kept to a
  // quarter pixel.
  SetWindowExtEx(dc, size.cx * k, size.cy * k, nullptr);
  SetViewportExtEx(dc, size.cx, size.cy, nullptr);
  RECT rect{0, 0, size.cx * k, size.cy * k};
  PaintPage(page, dc, rect, true);
  return CloseEnhMetaFile(dc);
}

// A standard metafile stores no physical size, so only the window extent is recorded and the
// player chooses the viewport. WGConvertPageToMeta passes the size on separately in its record.
HMETAFILE pageMetaFile(WGPageDesc* page, const char* path) {
  SIZE size = PageSize(page);
  HDC dc = CreateMetaFileA(path);
  if (!dc) return nullptr;
  int k = MetafileScale(size);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, size.cx * k, size.cy * k, nullptr);
  RECT rect{0, 0, size.cx * k, size.cy * k};
  PaintPage(page, dc, rect, true);
  return CloseMetaFile(dc);
}

bool writeFile(const char* path, const std::vector<char>& bytes) {
  HANDLE f =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure, just like an error from WriteFile.
  bool ok =
      WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(f);
  // Must follow CloseHandle: the file was opened without sharing, so it could not be deleted while
  // open. CREATE_ALWAYS has already emptied any earlier file of that name.
  if (!ok) DeleteFileA(path);
  return ok;
}

// Returns a device context that the caller must delete, or null when there is no printer or it
// can't be opened. A name and settings stored by WGPrinterSetup win over the default printer and
// its driver's defaults.
HDC openPrinter() {
  Library& l = lib();
  std::string name = l.printerName;
  if (name.empty()) {
    char buf[512];
    DWORD n = sizeof buf;
    if (!GetDefaultPrinterA(buf, &n)) return nullptr;
    name = buf;
  }
  HANDLE printer = nullptr;
  std::vector<char> dm = l.printerDevMode;
  if (dm.empty() && OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr)) {
    // The first call only asks for the size, which includes the driver's private data and so can
    // exceed sizeof(DEVMODEA). The second call fills the buffer.
    LONG size =
        DocumentPropertiesA(nullptr, printer, const_cast<char*>(name.c_str()), nullptr, nullptr, 0);
    if (size > 0) {
      dm.resize(size_t(size));
      if (DocumentPropertiesA(nullptr, printer, const_cast<char*>(name.c_str()),
                              reinterpret_cast<DEVMODEA*>(dm.data()), nullptr, DM_OUT_BUFFER) < 0)
        dm.clear();
    }
    ClosePrinter(printer);
  }
  // Without usable settings mode stays null: the driver's defaults apply, and the library's
  // orientation isn't passed on.
  DEVMODEA* mode = dm.size() >= sizeof(DEVMODEA) ? reinterpret_cast<DEVMODEA*>(dm.data()) : nullptr;
  if (mode) {
    // The driver heeds dmOrientation only when its bit in dmFields is set. The change goes into
    // the local copy dm, not into printerDevMode.
    mode->dmFields |= DM_ORIENTATION;
    mode->dmOrientation = short(l.orientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
  }
  return CreateDCA("WINSPOOL", name.c_str(), nullptr, mode);
}

// Prints one page: the page (graph null) or one graph of it over the whole printable area.
bool printPicture(WGPageDesc* page, WGGraphDesc* graph) {
  HDC dc = openPrinter();
  if (!dc) return false;
  Library& l = lib();
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = page->title[0] ? page->title : page->name;
  bool ok = StartDocA(dc, &doc) > 0;
  if (ok) ok = StartPage(dc) > 0;
  if (ok) {
    // Device dots per millimetre: at 600 dpi this is 23.62, so a margin of 10 mm becomes 236 dots.
    // Margins count from the edge of the printable area, not of the paper.
    double dpmX = GetDeviceCaps(dc, LOGPIXELSX) / 25.4, dpmY = GetDeviceCaps(dc, LOGPIXELSY) / 25.4;
    RECT area{LONG(l.marginLeft * dpmX), LONG(l.marginTop * dpmY),
              LONG(GetDeviceCaps(dc, HORZRES) - l.marginRight * dpmX),
              LONG(GetDeviceCaps(dc, VERTRES) - l.marginBottom * dpmY)};
    SIZE size = PageSize(page);
    if (graph) {
      RECT gr;
      // A single graph is measured by its own window. An empty window keeps the page's size, which
      // also avoids dividing by zero below.
      GetClientRect(graph->window, &gr);
      if (gr.right > 0 && gr.bottom > 0) size = SIZE{gr.right, gr.bottom};
    }
    if (l.keepAspect) {
      double sx = double(area.right - area.left) / size.cx,
             sy = double(area.bottom - area.top) / size.cy;
      // The smaller ratio makes both sides fit. A page of 800 x 600 in an area of 4000 x 4000 has
      // ratios 5 and 6.67, so it prints as 4000 x 3000 from the top left margin.
      double s = std::min(sx, sy);
      area.right = area.left + LONG(size.cx * s);
      area.bottom = area.top + LONG(size.cy * s);
    }
    if (graph) {
      PaintContext c = MakePaintContext(graph, dc, area, true);
      // Device dots per window pixel, taken from the width alone, also when the proportions aren't
      // kept. A scale of 5 gives a dpi of 480.
      double scale = double(area.right - area.left) / size.cx;
      c.dpi = 96 * scale;
      c.px = scale;
      c.recordBoxes = false;
      PaintGraph(c);
    } else {
      PaintPage(page, dc, area, true);
    }
    ok = EndPage(dc) > 0;
  }
  // Each step runs only if the one before succeeded, so a failure anywhere ends here in AbortDoc
  // instead of a half-printed job.
  if (ok)
    ok = EndDoc(dc) > 0;
  else
    AbortDoc(dc);
  DeleteDC(dc);
  return ok;
}

// Takes over the metafile: on success the clipboard owns it, otherwise it is deleted here. Callers
// must not use the handle afterwards. Null is accepted, so the result of a failed recording can be
// passed straight in.
bool toClipboard(HENHMETAFILE emf) {
  if (!emf) return false;
  if (!OpenClipboard(nullptr)) {
    DeleteEnhMetaFile(emf);
    return false;
  }
  EmptyClipboard();
  bool ok = SetClipboardData(CF_ENHMETAFILE, emf) != nullptr;
  CloseClipboard();
  if (!ok) DeleteEnhMetaFile(emf);
  return ok;
}

// A modal dialog from an in-memory template: orientation and proportions of the printout.
enum : int { kIdPortrait = 101, kIdLandscape = 102, kIdKeepAspect = 103 };

// The controls are filled from the library state and written back only on OK, so Cancel changes
// nothing. The value given to EndDialog becomes the result that WGPrintOptionsDlg tests.
INT_PTR CALLBACK optionsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      CheckRadioButton(dlg, kIdPortrait, kIdLandscape,
                       lib().orientation == 2 ? kIdLandscape : kIdPortrait);
      CheckDlgButton(dlg, kIdKeepAspect, lib().keepAspect ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        lib().orientation = IsDlgButtonChecked(dlg, kIdLandscape) == BST_CHECKED ? 2 : 1;
        lib().keepAspect = IsDlgButtonChecked(dlg, kIdKeepAspect) == BST_CHECKED;
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Builds a dialog template as a run of 16-bit words. The order of the calls is the layout: header
// first, then the items. The pointer from data() holds only until the next word is added.
class TemplateWriter {
 public:
  void word(WORD w) { data_.push_back(w); }
  // Low word first, the order in which Windows reads a DWORD from memory.
  void dword(DWORD d) {
    word(LOWORD(d));
    word(HIWORD(d));
  }
  // Each byte becomes one UTF-16 unit, which is right for plain ASCII and Latin-1 text only. The
  // cast to unsigned char stops a byte such as 0xE9 from widening to 0xFFE9.
  void text(const char* s) {
    while (*s) word(WORD(static_cast<unsigned char>(*s++)));
    word(0);
  }
  // Every item must start on a DWORD boundary. After an odd number of words, say 37, one zero word
  // is added.
  void align() {
    if (data_.size() % 2) word(0);
  }
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls, const char* t) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(WORD(x)), word(WORD(y)), word(WORD(cx)), word(WORD(cy));
    word(id);
    // 0xFFFF announces that a class atom follows instead of a class name. The zero word after the
    // text says that there is no creation data.
    word(0xFFFF), word(cls);
    text(t);
    word(0);
  }
  std::vector<WORD>& data() { return data_; }

 private:
  std::vector<WORD> data_;
};

}  // namespace

extern "C" {

int WINAPI WGDrawPage(WGPageDesc* page, HDC dc, const RECT* rect) {
  if (!validPage(page) || !dc || !rect) return 0;
  // The flag is false for window and memory contexts and true for metafile ones. It matches the
  // exports here, which pass true for metafiles and false for the bitmap.
  PaintPage(page, dc, *rect, GetObjectType(dc) != OBJ_DC && GetObjectType(dc) != OBJ_MEMDC);
  return 1;
}

// Kind 2 gives an enhanced metafile, kind 0 a standard one. The record lies in a global block that
// stays locked on return. Its block field holds the handle the caller needs to unlock and free it,
// and the metafile is the caller's to delete as well.
WGMetaFileRecord* WINAPI WGConvertPageToMeta(WGPageDesc* page, int kind) {
  if (!validPage(page) || (kind != 0 && kind != 2)) return nullptr;
  HANDLE handle =
      kind == 2 ? HANDLE(pageEnhMetaFile(page, nullptr)) : HANDLE(pageMetaFile(page, nullptr));
  if (!handle) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WGMetaFileRecord));
  auto* rec = block ? static_cast<WGMetaFileRecord*>(GlobalLock(block)) : nullptr;
  if (!rec) {
    if (block) GlobalFree(block);
    // The two kinds of metafile need different delete functions, so the cleanup has to follow the
    // kind.
    kind == 2 ? void(DeleteEnhMetaFile(HENHMETAFILE(handle)))
              : void(DeleteMetaFile(HMETAFILE(handle)));
    return nullptr;
  }
  SIZE size = PageSize(page);
  HDC ref = GetDC(nullptr);
  rec->block = block;
  rec->metafile = handle;
  rec->kind = kind;
  // Hundredths of a millimetre, by the same rule as the frame in pageEnhMetaFile.
  rec->width =
      int32_t(size.cx * 100.0 * GetDeviceCaps(ref, HORZSIZE) / GetDeviceCaps(ref, HORZRES));
  rec->height =
      int32_t(size.cy * 100.0 * GetDeviceCaps(ref, VERTSIZE) / GetDeviceCaps(ref, VERTRES));
  ReleaseDC(nullptr, ref);
  rec->enhancedExists = kind == 2 ? 1 : 0;
  return rec;
}

int WINAPI WGSavePageMeta(WGPageDesc* page, int kind, const char* path) {
  if (!validPage(page) || !path || !*path) return 0;
  if (kind == 2) {
    HENHMETAFILE emf = pageEnhMetaFile(page, path);
    if (!emf) return 0;
    // Deletes only the handle. The metafile was recorded to disk, and the file stays.
    DeleteEnhMetaFile(emf);
    return 1;
  }
  if (kind != 0) return 0;
  HMETAFILE wmf = pageMetaFile(page, path);
  if (!wmf) return 0;
  DeleteMetaFile(wmf);
  return 1;
}

int WINAPI WGSavePageDIB(WGPageDesc* page, int kind, const char* path) {
  if (!validPage(page) || !path || !*path) return 0;
  SIZE size = PageSize(page);
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = size.cx;
  bih.biHeight = size.cy;  // bottom-up, as BMP files store it
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes, and (303 + 3) & ~3 is
  // 304.
  DWORD stride = DWORD((size.cx * 3 + 3) & ~3);
  bih.biSizeImage = stride * DWORD(size.cy);
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP dib =
      CreateDIBSection(mem, reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!mem || !dib || !bits) {
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, dib);
  RECT rect{0, 0, size.cx, size.cy};
  PaintPage(page, mem, rect, false);
  // GDI may hold drawing calls back in a batch. Without the flush, the bits copied below could
  // lack the last of them.
  GdiFlush();
  BITMAPFILEHEADER bfh{};
  bfh.bfType = 0x4D42;
  // The file is the two headers, 14 + 40 = 54 bytes, and then the rows. A page of 101 x 50 has 304
  // * 50 = 15200 bytes of rows, so 15254 in all.
  bfh.bfOffBits = sizeof bfh + sizeof bih;
  bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;
  std::vector<char> bytes(bfh.bfSize);
  memcpy(bytes.data(), &bfh, sizeof bfh);
  memcpy(bytes.data() + sizeof bfh, &bih, sizeof bih);
  memcpy(bytes.data() + bfh.bfOffBits, bits, bih.biSizeImage);
  // A bitmap can't be deleted while it is selected, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return writeFile(path, bytes) ? 1 : 0;
}

int WINAPI WGPrintPage(WGPageDesc* page) {
  if (!validPage(page)) return 0;
  return printPicture(page, nullptr) ? 1 : 0;
}

int WINAPI WGPrintGraph(WGGraphDesc* graph) {
  if (!validGraph(graph) || !graph->page || !graph->window) return 0;
  return printPicture(graph->page, graph) ? 1 : 0;
}

int WINAPI WGPrinterSetup(HWND owner) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP;
  // Cancel and errors both return here, with the stored printer unchanged.
  if (!PrintDlgA(&pd)) return 0;
  Library& l = lib();
  if (pd.hDevMode) {
    if (auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode))) {
      // The driver's private data follows the public structure and belongs to it, so both parts
      // are kept.
      size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
      l.printerDevMode.assign(reinterpret_cast<char*>(dm), reinterpret_cast<char*>(dm) + size);
      // openPrinter overwrites dmOrientation with the library's value, so the choice made in this
      // dialog must be taken over here or it would be lost.
      if (dm->dmFields & DM_ORIENTATION)
        l.orientation = dm->dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
      GlobalUnlock(pd.hDevMode);
    }
    // The dialog allocated both blocks and leaves them to the caller. What is needed has been
    // copied by now.
    GlobalFree(pd.hDevMode);
  }
  if (pd.hDevNames) {
    if (auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames))) {
      l.printerName = reinterpret_cast<const char*>(dn) + dn->wDeviceOffset;
      GlobalUnlock(pd.hDevNames);
    }
    GlobalFree(pd.hDevNames);
  }
  return 1;
}

int WINAPI WGPrintOptionsDlg(void) {
  TemplateWriter t;
  t.dword(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
  t.dword(0);
  // Must equal the number of item calls below.
  t.word(5);  // items
  t.word(0), t.word(0), t.word(160), t.word(90);
  // No menu, and the standard dialog class. The font size and face after the title are expected
  // because of DS_SETFONT.
  t.word(0), t.word(0);
  t.text("Print options");
  t.word(8);
  t.text("MS Shell Dlg");
  // WS_GROUP here and on the check box encloses the two radio buttons, so that choosing one clears
  // the other.
  t.item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 80, 12, kIdPortrait, 0x0080,
         "Portrait");
  t.item(BS_AUTORADIOBUTTON, 10, 24, 80, 12, kIdLandscape, 0x0080, "Landscape");
  t.item(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 10, 42, 140, 12, kIdKeepAspect, 0x0080,
         "Keep proportions");
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 66, 50, 14, IDOK, 0x0080, "OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 90, 66, 50, 14, IDCANCEL, 0x0080, "Cancel");
  INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                                      reinterpret_cast<DLGTEMPLATE*>(t.data().data()),
                                      GetActiveWindow(), optionsProc, 0);
  // A dialog that could not be created returns -1, which counts as Cancel.
  return r == 1 ? 1 : 0;
}

int WINAPI WGSetPrintOptions(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  // Margins in mm (0: 10 mm) left, top, right; d: keep the page's proportions; e: reserved;
  // f: bottom margin. The rest is reserved.
  Library& l = lib();
  // Keeps 1 to 99 mm; anything else, such as 0, -5 or 100, becomes 10.
  auto margin = [](int v) { return v > 0 && v < 100 ? v : 10; };
  l.marginLeft = margin(a);
  l.marginTop = margin(b);
  l.marginRight = margin(c);
  l.marginBottom = margin(f);
  l.keepAspect = d != 0;
  return 1;
}

int WINAPI WGGetPrintOrient(void) { return lib().orientation == 2 ? 2 : 1; }

const char* WINAPI WGGetFontList(int* count) {
  static const char kFaces[][32] = {"Arial",  "Courier New",   "Times New Roman", "Symbol",
                                    "Tahoma", "MS Sans Serif", "Verdana",         "Wingdings"};
  if (count) *count = int(sizeof kFaces / sizeof kFaces[0]);
  // The names lie in cells of 32 bytes, so name i starts at 32 * i from the returned pointer; the
  // third is at 64. The table is static and must not be freed.
  return kFaces[0];
}

int WINAPI WGCopyPage(WGPageDesc* page) {
  if (!validPage(page)) return 0;
  return toClipboard(pageEnhMetaFile(page, nullptr)) ? 1 : 0;
}

int WINAPI WGCopyGraph(WGGraphDesc* graph) {
  if (!validGraph(graph) || !graph->window) return 0;
  RECT rc;
  GetClientRect(graph->window, &rc);
  HDC ref = GetDC(nullptr);
  // Without a frame, GDI takes the picture's size from what is drawn.
  HDC dc = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, ref);
  if (!dc) return 0;
  PaintContext c = MakePaintContext(graph, dc, rc, true);
  c.recordBoxes = false;
  PaintGraph(c);
  return toClipboard(CloseEnhMetaFile(dc)) ? 1 : 0;
}

int WINAPI WGSavePage(WGPageDesc* page, const char* fileName) {
  // Pages are kept by the graph layer's own layout files; the library stores none.
  return 0;
}

int WINAPI RestorePage(const char* fileName, int pageValue, const char* menuName) { return 0; }

}  // extern "C"
