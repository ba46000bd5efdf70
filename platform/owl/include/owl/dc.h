// Device contexts. TDC wraps a handle it does not own; the derived classes
// get or create their context and release it in their destructor. Objects
// selected with SelectObject are put back by RestoreObjects or on destruction.
#pragma once

#include <owl/defs.h>
#include <owl/gdiobject.h>

// Wraps the GDI calls on a device context in one base class, and derived classes differ in where
// the context comes from and how it is given back. The inline members pass straight to the Win32
// call on the shared handle, mostly turning its result into a bool. A derived class obtains the
// handle, the caller selects objects and draws through the base, and destruction undoes the
// selections and the acquisition. Printer and metafile contexts also need a closing step, EndDoc
// or Close, to finish their output.
class TWindow;

class TDC {
 public:
  explicit TDC(HDC handle);
  // C++ runs a derived destructor before this one, so a derived class that gives up its handle has
  // to put the original objects back before doing so.
  virtual ~TDC();
  // A copy would hold the same handle and the same saved originals, so two destructors would act
  // on one context.
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  HDC GetHDC() const { return Handle; }
  // Lets the object stand directly in Win32 calls that take an HDC. The raw handle must not be
  // used after an owning object is destroyed.
  operator HDC() const { return Handle; }
  bool IsValid() const { return Handle != nullptr; }

  // ---- object selection -------------------------------------------------------------------
  void SelectObject(const TPen& pen);
  void SelectObject(const TBrush& brush);
  void SelectObject(const TFont& font);
  void SelectObject(const TBitmap& bitmap);
  void SelectStockObject(int index);
  void RestorePen();
  void RestoreBrush();
  void RestoreFont();
  void RestoreBitmap();
  void RestoreObjects();
  int SaveDC() const { return ::SaveDC(Handle); }
  // A negative index counts back from the latest save, so -1 undoes the last SaveDC. A positive
  // one names a level: restoring 1 after three saves also discards 2 and 3. GDI reverts the
  // selected pen, brush, font and bitmap too, while the Org fields here keep their values.
  bool RestoreDC(int savedIndex = -1) const { return ::RestoreDC(Handle, savedIndex) != FALSE; }

  // ---- attributes -------------------------------------------------------------------------
  TColor SetTextColor(TColor color) { return ::SetTextColor(Handle, color); }
  TColor GetTextColor() const { return ::GetTextColor(Handle); }
  TColor SetBkColor(TColor color) { return ::SetBkColor(Handle, color); }
  TColor GetBkColor() const { return ::GetBkColor(Handle); }
  int SetBkMode(int mode) { return ::SetBkMode(Handle, mode); }
  uint SetTextAlign(uint flags) { return ::SetTextAlign(Handle, flags); }
  int SetMapMode(int mode) { return ::SetMapMode(Handle, mode); }
  int GetMapMode() const { return ::GetMapMode(Handle); }
  int SetROP2(int mode) { return ::SetROP2(Handle, mode); }
  bool SetViewportOrg(const TPoint& origin, TPoint* old = nullptr);
  bool SetWindowOrg(const TPoint& origin, TPoint* old = nullptr);
  bool SetViewportExt(const TSize& extent, TSize* old = nullptr);
  bool SetWindowExt(const TSize& extent, TSize* old = nullptr);
  TPoint GetViewportOrg() const;
  TSize GetViewportExt() const;
  TSize GetWindowExt() const;
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(Handle, index); }
  bool DPtoLP(TPoint* points, int count = 1) const {
    return ::DPtoLP(Handle, points, count) != FALSE;
  }
  bool LPtoDP(TPoint* points, int count = 1) const {
    return ::LPtoDP(Handle, points, count) != FALSE;
  }
  // Treats the rectangle as two points, left/top and right/bottom, which relies on the four
  // coordinates lying in that order. With the viewport origin at (10,20) in MM_TEXT,
  // (10,20,110,70) becomes (0,0,100,50).
  bool DPtoLP(TRect& rect) const { return DPtoLP(reinterpret_cast<TPoint*>(&rect), 2); }
  bool LPtoDP(TRect& rect) const { return LPtoDP(reinterpret_cast<TPoint*>(&rect), 2); }
  // Can only shrink the clipping region; to widen it again, restore a saved state or select
  // another region.
  int IntersectClipRect(const TRect& rect) {
    return ::IntersectClipRect(Handle, rect.left, rect.top, rect.right, rect.bottom);
  }
  // GDI copies the region, so the caller still owns the handle. Null removes the clipping, and
  // region coordinates are device units, not logical ones.
  int SelectClipRgn(HRGN region) { return ::SelectClipRgn(Handle, region); }

  // ---- text -------------------------------------------------------------------------------
  bool TextOut(int x, int y, const char* text, int count = -1);
  bool TextOut(const TPoint& p, const char* text, int count = -1) {
    return TextOut(p.x, p.y, text, count);
  }
  bool ExtTextOut(int x, int y, uint options, const TRect* rect, const char* text, int count = -1,
                  const int* dx = nullptr);
  int DrawText(const char* text, int count, const TRect& rect, uint format);
  TSize GetTextExtent(const char* text, int count = -1) const;
  TSize GetTabbedTextExtent(const char* text, int count, int numPositions,
                            const int* positions) const;
  long TabbedTextOut(const TPoint& p, const char* text, int count, int numPositions,
                     const int* positions, int tabOrigin, TSize* size = nullptr);
  bool GetTextMetrics(TEXTMETRICA& metrics) const {
    return ::GetTextMetricsA(Handle, &metrics) != FALSE;
  }
  // The Win32 call takes the size before the buffer, the reverse of this method's order.
  int GetTextFace(char* buffer, int size) const { return ::GetTextFaceA(Handle, size, buffer); }

  // ---- drawing ----------------------------------------------------------------------------
  bool MoveTo(int x, int y) { return ::MoveToEx(Handle, x, y, nullptr) != FALSE; }
  bool MoveTo(const TPoint& p) { return MoveTo(p.x, p.y); }
  // Draws from the current position up to, but not including, the end point, then makes that point
  // the current position.
  bool LineTo(int x, int y) { return ::LineTo(Handle, x, y) != FALSE; }
  bool LineTo(const TPoint& p) { return LineTo(p.x, p.y); }
  bool Rectangle(int l, int t, int r, int b) { return ::Rectangle(Handle, l, t, r, b) != FALSE; }
  bool Rectangle(const TRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
  bool Ellipse(int l, int t, int r, int b) { return ::Ellipse(Handle, l, t, r, b) != FALSE; }
  bool Ellipse(const TRect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
  bool Polyline(const TPoint* points, int count) {
    return ::Polyline(Handle, points, count) != FALSE;
  }
  bool Polygon(const TPoint* points, int count) {
    return ::Polygon(Handle, points, count) != FALSE;
  }
  bool FillRect(const TRect& rect, const TBrush& brush) {
    return ::FillRect(Handle, &rect, brush) != 0;
  }
  bool FrameRect(const TRect& rect, const TBrush& brush) {
    return ::FrameRect(Handle, &rect, brush) != 0;
  }
  // Drawn by XOR, so a second call with the same rectangle erases it.
  bool DrawFocusRect(const TRect& rect) { return ::DrawFocusRect(Handle, &rect) != FALSE; }
  bool PatBlt(const TRect& rect, DWORD rop = PATCOPY);
  bool BitBlt(int x, int y, int w, int h, const TDC& src, int sx, int sy, DWORD rop = SRCCOPY);
  bool BitBlt(const TRect& dst, const TDC& src, const TPoint& srcOrigin, DWORD rop = SRCCOPY);
  bool StretchBlt(const TRect& dst, const TDC& src, const TRect& srcRect, DWORD rop = SRCCOPY);
  TColor GetPixel(int x, int y) const { return ::GetPixel(Handle, x, y); }
  TColor SetPixel(int x, int y, TColor c) { return ::SetPixel(Handle, x, y, c); }

 protected:
  TDC() = default;
  void Init(HDC handle);
  // Stays null until a constructor supplies a context, which is what IsValid tests.
  HDC Handle = nullptr;

 private:
  // The originals are kept per object kind because GDI cannot delete an object that is still
  // selected into a context. Select takes the matching slot by reference, so one function serves
  // all four.
  HGDIOBJ OrgPen = nullptr;
  HGDIOBJ OrgBrush = nullptr;
  HGDIOBJ OrgFont = nullptr;
  HGDIOBJ OrgBitmap = nullptr;
  void Select(HGDIOBJ object, HGDIOBJ& original);
};

// The client area of a window (GetDC / ReleaseDC).
class TClientDC : public TDC {
 public:
  explicit TClientDC(HWND window);
  ~TClientDC() override;

 private:
  // Kept because ReleaseDC needs the window as well as the context.
  HWND Window;
};

// The whole window including the frame (GetWindowDC / ReleaseDC).
class TWindowDC : public TDC {
 public:
  explicit TWindowDC(HWND window);
  ~TWindowDC() override;

 private:
  HWND Window;
};

// The screen (the desktop window's context).
class TScreenDC : public TWindowDC {
 public:
  // A null window makes GetWindowDC return the context of the whole screen.
  TScreenDC() : TWindowDC(nullptr) {}
};

// Painting in WM_PAINT (BeginPaint / EndPaint).
class TPaintDC : public TDC {
 public:
  explicit TPaintDC(HWND window);
  ~TPaintDC() override;
  // BeginPaint fills this and EndPaint needs the same data; rcPaint in it bounds the area to
  // redraw.
  PAINTSTRUCT Ps;

 private:
  HWND Window;
};

// A context this object created and deletes (DeleteDC).
class TCreatedDC : public TDC {
 public:
  TCreatedDC(const char* driver, const char* device, const char* output = nullptr,
             const DEVMODEA* init = nullptr);
  // Takes over an existing handle; deletes it when asked.
  TCreatedDC(HDC handle, TAutoDelete autoDelete);
  ~TCreatedDC() override;

 protected:
  TCreatedDC() = default;
  bool ShouldDelete = true;
};

// A memory context, compatible with `dc` (or with the screen).
class TMemoryDC : public TCreatedDC {
 public:
  TMemoryDC();
  // A new memory context holds a 1 by 1 monochrome bitmap, so select a bitmap of the wanted size
  // before drawing.
  explicit TMemoryDC(const TDC& dc);
};

// A printer context.
class TPrintDC : public TCreatedDC {
 public:
  // By default the caller keeps ownership of the handle and must delete it.
  TPrintDC(HDC handle, TAutoDelete autoDelete = NoAutoDelete) : TCreatedDC(handle, autoDelete) {}
  TPrintDC(const char* driver, const char* device, const char* output, const DEVMODEA* init)
      : TCreatedDC(driver, device, output, init) {}
  // Call order is SetAbortProc, StartDoc, StartPage and EndPage around each page, then EndDoc.
  // Zero or a negative result means failure.
  int StartDoc(const DOCINFOA& info) { return ::StartDocA(Handle, &info); }
  int StartPage() { return ::StartPage(Handle); }
  int EndPage() { return ::EndPage(Handle); }
  int EndDoc() { return ::EndDoc(Handle); }
  int AbortDoc() { return ::AbortDoc(Handle); }
  int SetAbortProc(ABORTPROC proc) { return ::SetAbortProc(Handle, proc); }
};

// A Windows metafile being recorded, in memory or into a file. Close ends the
// recording and hands the metafile to the caller.
class TMetaFileDC : public TDC {
 public:
  explicit TMetaFileDC(const char* fileName = nullptr);
  ~TMetaFileDC() override;
  // The context is unusable afterwards; the caller frees the returned metafile with
  // DeleteMetaFile.
  HMETAFILE Close();
};

// An enhanced metafile being recorded (reference context, bounds in .01 mm).
class TEnhMetaFileDC : public TDC {
 public:
  // In units of .01 mm, a picture 10 cm wide has bounds 10000 across.
  TEnhMetaFileDC(HDC reference, const char* fileName, const TRect* bounds, const char* description);
  ~TEnhMetaFileDC() override;
  HENHMETAFILE Close();
};
