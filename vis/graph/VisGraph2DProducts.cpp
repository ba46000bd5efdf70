// Metafile, bitmap and clipboard products of the graph view.
#include "VisGraph2D.h"

TMetaFilePict* k_VisGraph2D::GetMetaFilePtr() { return nullptr; }
TMetaFilePict* k_VisGraph2D::GetCurrentMetaFilePtr() { return nullptr; }
TMetaFilePict* k_VisGraph2D::GetCurrentMetaFileObject(int index) {
  (void)index;
  return nullptr;
}
HENHMETAFILE k_VisGraph2D::GetEnhMetaFileA() { return nullptr; }
HENHMETAFILE k_VisGraph2D::GetCurrentEnhMetaFile() { return nullptr; }
bool k_VisGraph2D::CopyToClipboard(TClipboard& clipboard) {
  (void)clipboard;
  return false;
}
WGMetaFileRecord* k_VisGraph2D::MakeGraphMetaFile(uint16_t code) {
  (void)code;
  return nullptr;
}
WGMetaFileRecord* k_VisGraph2D::MakeThumbnailMetaFile() { return nullptr; }
bool k_VisGraph2D::SaveGraphFile(const char* path, uint16_t code) {
  (void)path;
  (void)code;
  return false;
}
