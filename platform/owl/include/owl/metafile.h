// TMetaFilePict: a Windows metafile with its mapping mode and extent, as the
// clipboard's CF_METAFILEPICT carries it.
#pragma once

#include <owl/dc.h>

class TClipboard;

class TMetaFilePict {
 public:
  // Wraps a metafile handle; with AutoDelete the object deletes it.
  TMetaFilePict(HMETAFILE handle, TAutoDelete autoDelete = NoAutoDelete);
  // Loads a metafile from a file (plain or placeable); IsOK tells whether it worked.
  explicit TMetaFilePict(const char* fileName);
  ~TMetaFilePict();
  TMetaFilePict(const TMetaFilePict&) = delete;
  TMetaFilePict& operator=(const TMetaFilePict&) = delete;

  HMETAFILE GetHandle() const { return Handle; }
  operator HMETAFILE() const { return Handle; }
  bool IsOK() const { return Handle != nullptr; }
  int MappingMode() const { return Mm; }
  TSize Size() const { return Extent; }
  void SetMappingMode(int mm) { Mm = mm; }
  void SetSize(const TSize& extent) { Extent = extent; }
  // Plays the metafile into the context, scaled to `extent` (device units) when given.
  bool PlayOnto(TDC& dc, const TSize* extent = nullptr) const;
  // Puts a copy on the open clipboard as CF_METAFILEPICT.
  bool ToClipboard(TClipboard& clipboard) const;

 private:
  HMETAFILE Handle = nullptr;
  bool ShouldDelete = false;
  int Mm = MM_ANISOTROPIC;
  TSize Extent;
};
