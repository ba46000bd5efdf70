/*
 * Unpacks pictures through an imaging DLL that is loaded on first need. The library handle and
 * both entry points are shared by the whole process and guarded by one mutex. DecompressedPicture
 * resolves an entry point with its Get function before calling it, and holds the DLL's output
 * buffer until destruction.
 */
#include "PictureDecompressor.h"

#include "LibrarySettings.h"

#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
HMODULE g_library = nullptr;
PictureDecompressFn g_decompress = nullptr;
PictureDeleteFn g_delete = nullptr;

HMODULE LoadFromLibraryFolder(const char* name) {
  const std::string path = LibraryFolder + name;
  // The altered search path lets the decompressor find its own helpers next to it.
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The caller must hold g_lock; std::mutex is not recursive, so locking again here would hang. When
// neither DLL loads, the handle stays null and the next call tries again.
void LoadLocked() {
  if (g_library) return;
  g_library = LoadFromLibraryFolder("IMAGING.DLL");
  if (!g_library) g_library = LoadFromLibraryFolder("LWF215H.DLL");
}

// Tries both export names on whichever DLL was loaded; null when there is no library or neither
// name exists.
FARPROC Lookup(const char* first, const char* second) {
  LoadLocked();
  if (!g_library) return nullptr;
  FARPROC p = GetProcAddress(g_library, first);
  return p ? p : GetProcAddress(g_library, second);
}

}  // namespace

void LoadPictureDecompressor() {
  std::lock_guard<std::mutex> guard(g_lock);
  LoadLocked();
}

bool GetPictureDecompress() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_decompress)
    g_decompress = reinterpret_cast<PictureDecompressFn>(
        reinterpret_cast<void*>(Lookup("IMGDecompress", "LWFDecompress")));
  return g_decompress != nullptr;
}

bool GetPictureDelete() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_delete)
    g_delete = reinterpret_cast<PictureDeleteFn>(
        reinterpret_cast<void*>(Lookup("IMGDelete", "LWFDelete")));
  return g_delete != nullptr;
}

// Does not load anything: null until GetPictureDecompress has succeeded.
PictureDecompressFn PictureDecompressEntry() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_decompress;
}

PictureDeleteFn PictureDeleteEntry() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_delete;
}

DecompressedPicture::DecompressedPicture(const uint8_t* data, uint32_t size) {
  if (!data || !size || !GetPictureDecompress()) return;
  void* out = nullptr;
  uint32_t outSize = 0;
  // A return of 0 means failure.
  if (PictureDecompressEntry()(data, size, &out, &outSize, 1.0) == 0) {
    // A failing call may still have handed out a buffer.
    if (out && GetPictureDelete()) PictureDeleteEntry()(out);
    return;
  }
  m_pOut = out;
  m_nOut = out ? outSize : 0;
}

DecompressedPicture::~DecompressedPicture() {
  // The buffer goes back through the DLL's own delete function, since delete or free here could
  // use a different heap.
  if (m_pOut && GetPictureDelete()) PictureDeleteEntry()(m_pOut);
}
