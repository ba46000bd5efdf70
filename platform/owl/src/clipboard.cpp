/*
 * Puts text and metafile pictures on the Windows clipboard, and loads and plays metafiles. Both
 * kinds of clipboard data travel as movable global memory that the system owns once it has
 * accepted it; until then the code here must free it. The clipboard has to be opened before data
 * is set, and closed afterwards so that other programs can use it.
 */
#include <owl/clipboard.h>
#include <owl/metafile.h>

#include <cstring>

bool TClipboard::Open(HWND owner) {
  // A second call while open succeeds at once and ignores its owner argument.
  if (IsOpened) return true;
  // Another program may hold the clipboard for a moment.
  for (int i = 0; i < 10 && !IsOpened; ++i) {
    IsOpened = ::OpenClipboard(owner) != FALSE;
    if (!IsOpened) ::Sleep(10);
  }
  return IsOpened;
}

void TClipboard::Close() {
  if (IsOpened) ::CloseClipboard();
  IsOpened = false;
}

bool TClipboard::SetText(const char* text) {
  if (!IsOpened) return false;
  // The count includes the closing zero: "abc" takes 4 bytes, and a null text is stored as an
  // empty string of 1 byte.
  size_t n = std::strlen(text ? text : "") + 1;
  HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, n);
  if (!mem) return false;
  std::memcpy(::GlobalLock(mem), text ? text : "", n);
  ::GlobalUnlock(mem);
  if (!::SetClipboardData(CF_TEXT, mem)) {
    ::GlobalFree(mem);
    return false;
  }
  return true;
}

TMetaFilePict::TMetaFilePict(HMETAFILE handle, TAutoDelete autoDelete)
    : Handle(handle), ShouldDelete(autoDelete == AutoDelete) {}

TMetaFilePict::TMetaFilePict(const char* fileName) : ShouldDelete(true) {
  if (!fileName || !*fileName) return;
  Handle = ::GetMetaFileA(fileName);
  if (Handle) return;
  // A placeable metafile: a 22-byte header before the plain metafile.
  HANDLE f =
      ::CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD size = ::GetFileSize(f, nullptr);
  std::string bytes(size, '\0');
  DWORD read = 0;
  // The size must exceed 22 so that metafile bits remain after the header.
  bool ok = size > 22 && ::ReadFile(f, bytes.data(), size, &read, nullptr) && read == size;
  ::CloseHandle(f);
  if (!ok || static_cast<unsigned char>(bytes[0]) != 0xD7 ||
      static_cast<unsigned char>(bytes[1]) != 0xCD)
    return;
  auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  auto s16 = [&](int o) { return short(b[o] | (b[o + 1] << 8)); };
  int inch = s16(14) ? s16(14) : 1440;
  // The bounds become hundredths of a millimetre, 2540 to the inch: a width of 2880 units at 1440
  // per inch gives 5080.
  Extent = TSize(MulDiv(s16(10) - s16(6), 2540, inch), MulDiv(s16(12) - s16(8), 2540, inch));
  Handle = ::SetMetaFileBitsEx(size - 22, b + 22);
}

TMetaFilePict::~TMetaFilePict() {
  if (Handle && ShouldDelete) ::DeleteMetaFile(Handle);
}

bool TMetaFilePict::PlayOnto(TDC& dc, const TSize* extent) const {
  if (!Handle) return false;
  int saved = dc.SaveDC();
  if (extent) {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetViewportExt(*extent);
  }
  bool ok = ::PlayMetaFile(dc, Handle) != FALSE;
  dc.RestoreDC(saved);
  return ok;
}

bool TMetaFilePict::ToClipboard(TClipboard& clipboard) const {
  if (!Handle || !clipboard.IsOpen()) return false;
  // The clipboard takes over the handle it is given, so it gets a copy and this object keeps its
  // own.
  HMETAFILE copy = ::CopyMetaFileA(Handle, nullptr);
  HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  if (!copy || !mem) {
    if (copy) ::DeleteMetaFile(copy);
    if (mem) ::GlobalFree(mem);
    return false;
  }
  auto* pict = static_cast<METAFILEPICT*>(::GlobalLock(mem));
  pict->mm = Mm;
  pict->xExt = Extent.cx;
  pict->yExt = Extent.cy;
  pict->hMF = copy;
  ::GlobalUnlock(mem);
  if (!clipboard.SetClipboardData(CF_METAFILEPICT, mem)) {
    ::DeleteMetaFile(copy);
    ::GlobalFree(mem);
    return false;
  }
  return true;
}
