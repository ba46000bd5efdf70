/*
 * Wraps Windows device contexts so that GDI objects can be selected and the ones found there at
 * first put back later. Select records the first original of each kind, and the Restore methods
 * put it back and empty the slot. Derived classes differ in how they get the handle and how they
 * give it up; their destructors call RestoreObjects first, while the handle is still valid. The
 * mapping, text and blit methods forward to the GDI function of the same purpose.
 */
#include <owl/dc.h>

#include <cstring>

namespace {
// A negative count means the text is null-terminated and gets measured, with null text giving 0. A
// count of 0 or more is taken as given, so 3 with "Hello" yields "Hel".
int Length(const char* text, int count) {
  return count >= 0 ? count : (text ? int(std::strlen(text)) : 0);
}
}  // namespace

TDC::TDC(HDC handle) : Handle(handle) {}

TDC::~TDC() { RestoreObjects(); }

void TDC::Init(HDC handle) { Handle = handle; }

// The replaced object is stored only while original is empty. Selecting pen A and then pen B over
// pen S leaves OrgPen at S; overwriting it with A would lose the object the DC must get back.
void TDC::Select(HGDIOBJ object, HGDIOBJ& original) {
  if (!Handle || !object) return;
  HGDIOBJ old = ::SelectObject(Handle, object);
  if (!original) original = old;
}

void TDC::SelectObject(const TPen& pen) { Select(pen.GetHandle(), OrgPen); }
void TDC::SelectObject(const TBrush& brush) { Select(brush.GetHandle(), OrgBrush); }
void TDC::SelectObject(const TFont& font) { Select(font.GetHandle(), OrgFont); }
void TDC::SelectObject(const TBitmap& bitmap) { Select(bitmap.GetHandle(), OrgBitmap); }

void TDC::SelectStockObject(int index) {
  HGDIOBJ object = ::GetStockObject(index);
  // The object's real type picks the slot, so a stock pen shares OrgPen with TPen selections and
  // RestorePen undoes either.
  switch (::GetObjectType(object)) {
    case OBJ_PEN:
      Select(object, OrgPen);
      break;
    case OBJ_BRUSH:
      Select(object, OrgBrush);
      break;
    case OBJ_FONT:
      Select(object, OrgFont);
      break;
    default:
      if (Handle) ::SelectObject(Handle, object);
      break;
  }
}

// Clearing the slot turns a second call into a no-op. That matters because derived destructors
// call RestoreObjects, release the handle, and then ~TDC calls it again.
static void Restore(HDC dc, HGDIOBJ& original) {
  if (dc && original) ::SelectObject(dc, original);
  original = nullptr;
}

void TDC::RestorePen() { Restore(Handle, OrgPen); }
void TDC::RestoreBrush() { Restore(Handle, OrgBrush); }
void TDC::RestoreFont() { Restore(Handle, OrgFont); }
void TDC::RestoreBitmap() { Restore(Handle, OrgBitmap); }

void TDC::RestoreObjects() {
  RestorePen();
  RestoreBrush();
  RestoreFont();
  RestoreBitmap();
}

bool TDC::SetViewportOrg(const TPoint& origin, TPoint* old) {
  return ::SetViewportOrgEx(Handle, origin.x, origin.y, old) != FALSE;
}

bool TDC::SetWindowOrg(const TPoint& origin, TPoint* old) {
  return ::SetWindowOrgEx(Handle, origin.x, origin.y, old) != FALSE;
}

bool TDC::SetViewportExt(const TSize& extent, TSize* old) {
  return ::SetViewportExtEx(Handle, extent.cx, extent.cy, old) != FALSE;
}

bool TDC::SetWindowExt(const TSize& extent, TSize* old) {
  return ::SetWindowExtEx(Handle, extent.cx, extent.cy, old) != FALSE;
}

TPoint TDC::GetViewportOrg() const {
  TPoint p;
  ::GetViewportOrgEx(Handle, &p);
  return p;
}

TSize TDC::GetViewportExt() const {
  TSize s;
  ::GetViewportExtEx(Handle, &s);
  return s;
}

TSize TDC::GetWindowExt() const {
  TSize s;
  ::GetWindowExtEx(Handle, &s);
  return s;
}

bool TDC::TextOut(int x, int y, const char* text, int count) {
  return ::TextOutA(Handle, x, y, text ? text : "", Length(text, count)) != FALSE;
}

bool TDC::ExtTextOut(int x, int y, uint options, const TRect* rect, const char* text, int count,
                     const int* dx) {
  return ::ExtTextOutA(Handle, x, y, options, rect, text ? text : "", uint(Length(text, count)),
                       dx) != FALSE;
}

int TDC::DrawText(const char* text, int count, const TRect& rect, uint format) {
  // DrawTextA may write to its rectangle, for example with DT_CALCRECT, so it gets a copy and the
  // caller sees only the returned value. It accepts a count of -1 itself, so Length is not needed.
  TRect r(rect);
  return ::DrawTextA(Handle, text ? text : "", count, &r, format);
}

TSize TDC::GetTextExtent(const char* text, int count) const {
  TSize s;
  ::GetTextExtentPoint32A(Handle, text ? text : "", Length(text, count), &s);
  return s;
}

TSize TDC::GetTabbedTextExtent(const char* text, int count, int numPositions,
                               const int* positions) const {
  DWORD v = ::GetTabbedTextExtentA(Handle, text ? text : "", Length(text, count), numPositions,
                                   positions);
  // Width comes in the low word and height in the high word: 0x00100064 gives 100 by 16.
  return TSize(LOWORD(v), HIWORD(v));
}

long TDC::TabbedTextOut(const TPoint& p, const char* text, int count, int numPositions,
                        const int* positions, int tabOrigin, TSize* size) {
  LONG v = ::TabbedTextOutA(Handle, p.x, p.y, text ? text : "", Length(text, count), numPositions,
                            positions, tabOrigin);
  if (size) *size = TSize(LOWORD(v), HIWORD(v));
  return v;
}

bool TDC::PatBlt(const TRect& r, DWORD rop) {
  return ::PatBlt(Handle, r.left, r.top, r.Width(), r.Height(), rop) != FALSE;
}

bool TDC::BitBlt(int x, int y, int w, int h, const TDC& src, int sx, int sy, DWORD rop) {
  return ::BitBlt(Handle, x, y, w, h, src.Handle, sx, sy, rop) != FALSE;
}

bool TDC::BitBlt(const TRect& dst, const TDC& src, const TPoint& srcOrigin, DWORD rop) {
  return BitBlt(dst.left, dst.top, dst.Width(), dst.Height(), src, srcOrigin.x, srcOrigin.y, rop);
}

bool TDC::StretchBlt(const TRect& dst, const TDC& src, const TRect& s, DWORD rop) {
  return ::StretchBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src.Handle, s.left,
                      s.top, s.Width(), s.Height(), rop) != FALSE;
}

TClientDC::TClientDC(HWND window) : TDC(::GetDC(window)), Window(window) {}

TClientDC::~TClientDC() {
  RestoreObjects();
  if (Handle) ::ReleaseDC(Window, Handle);
}

TWindowDC::TWindowDC(HWND window) : TDC(::GetWindowDC(window)), Window(window) {}

TWindowDC::~TWindowDC() {
  RestoreObjects();
  if (Handle) ::ReleaseDC(Window, Handle);
}

TPaintDC::TPaintDC(HWND window) : Window(window) {
  // Ps has to stay unchanged until the destructor, since EndPaint needs what BeginPaint filled in.
  Ps = PAINTSTRUCT();
  Init(::BeginPaint(window, &Ps));
}

TPaintDC::~TPaintDC() {
  RestoreObjects();
  ::EndPaint(Window, &Ps);
}

TCreatedDC::TCreatedDC(const char* driver, const char* device, const char* output,
                       const DEVMODEA* init) {
  Init(::CreateDCA(driver, device, output, init));
}

// Wraps an existing handle; unless autoDelete equals AutoDelete, the destructor leaves DeleteDC to
// the caller.
TCreatedDC::TCreatedDC(HDC handle, TAutoDelete autoDelete)
    : ShouldDelete(autoDelete == AutoDelete) {
  Init(handle);
}

TCreatedDC::~TCreatedDC() {
  RestoreObjects();
  if (Handle && ShouldDelete) ::DeleteDC(Handle);
}

TMemoryDC::TMemoryDC() { Init(::CreateCompatibleDC(nullptr)); }

TMemoryDC::TMemoryDC(const TDC& dc) { Init(::CreateCompatibleDC(dc.GetHDC())); }

TMetaFileDC::TMetaFileDC(const char* fileName) { Init(::CreateMetaFileA(fileName)); }

// Ends a recording nobody closed and frees its handle. After an explicit Close, Handle is null and
// nothing is left to do.
TMetaFileDC::~TMetaFileDC() {
  if (Handle) ::DeleteMetaFile(Close());
}

// Hands the finished metafile to the caller, who must free it with DeleteMetaFile. Nulling Handle
// makes later calls return nullptr.
HMETAFILE TMetaFileDC::Close() {
  if (!Handle) return nullptr;
  RestoreObjects();
  HMETAFILE mf = ::CloseMetaFile(Handle);
  Handle = nullptr;
  return mf;
}

TEnhMetaFileDC::TEnhMetaFileDC(HDC reference, const char* fileName, const TRect* bounds,
                               const char* description) {
  Init(::CreateEnhMetaFileA(reference, fileName, bounds, description));
}

TEnhMetaFileDC::~TEnhMetaFileDC() {
  if (Handle) ::DeleteEnhMetaFile(Close());
}

// Same hand-over as TMetaFileDC::Close, but the result is freed with DeleteEnhMetaFile.
HENHMETAFILE TEnhMetaFileDC::Close() {
  if (!Handle) return nullptr;
  RestoreObjects();
  HENHMETAFILE mf = ::CloseEnhMetaFile(Handle);
  Handle = nullptr;
  return mf;
}
