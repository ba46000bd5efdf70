// A stand-in for the outside wavelet decompressor, built as "IMAGING.DLL" by
// the decompressor tests. It has only the second pair of entry names, so the
// lookup must fall back to them in the same library. "Decompressing" hands
// back a copy of the input, so a test stores TIFF bytes as its LuRaWave
// picture and knows what to expect.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {
LONG g_deletes = 0;
}

extern "C" __declspec(dllexport) BYTE WINAPI
    LWFDecompress(const void* data, uint32_t size, void** out, uint32_t* outSize, double factor) {
  if (!data || !size || !out || !outSize || factor != 1.0) return 0;
  void* copy = HeapAlloc(GetProcessHeap(), 0, size);
  std::memcpy(copy, data, size);
  *out = copy;
  *outSize = size;
  return 1;
}

extern "C" __declspec(dllexport) void WINAPI LWFDelete(void* buffer) {
  InterlockedIncrement(&g_deletes);
  HeapFree(GetProcessHeap(), 0, buffer);
}

extern "C" __declspec(dllexport) LONG FakeDecompressorDeletes() { return g_deletes; }
