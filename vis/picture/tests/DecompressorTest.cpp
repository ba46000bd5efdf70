// The wavelet decompressor is loaded only from the folder of the library
// itself: a private copy of Plotra.dll in a scratch folder, an "IMAGING.DLL"
// in the current folder (where a bare name would be found) and then one next
// to the library copy.
#include "PictureFixtures.h"

#include <imaging/CWinBmp.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fx = picture_fixtures;

constexpr int32_t kLuRaWave = 5;
using DecodeFn = bool (*)(const uint8_t*, uint32_t, int32_t, CWinBmp&);

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of("\\/")); }

TEST(PictureDecompressor, LoadedOnlyFromTheLibraryFolder) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string bin = Folder(self);
  const std::string library = testing_paths::scratchFolder("picture_decompressor_library");
  const std::string current = testing_paths::scratchFolder("picture_decompressor_current");
  ASSERT_TRUE(CopyFileA((bin + "\\Plotra.dll").c_str(), (library + "\\Plotra.dll").c_str(), FALSE));
  const std::string fake = bin + "\\picture_fake_decompressor.dll";
  ASSERT_TRUE(CopyFileA(fake.c_str(), (current + "\\IMAGING.DLL").c_str(), FALSE));
  ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));

  // Its own imports come from the program's folder, as usual.
  HMODULE plotra = LoadLibraryA((library + "\\Plotra.dll").c_str());
  ASSERT_TRUE(plotra);
  auto decode = reinterpret_cast<DecodeFn>(
      reinterpret_cast<void*>(GetProcAddress(plotra, "_Z13DecodePicturePKhjiR7CWinBmp")));
  ASSERT_TRUE(decode);
  const std::vector<uint8_t> tiff = fx::Tiff(12, 8, 5, fx::Solid(RGB(10, 200, 30)));

  CWinBmp bmp;
  EXPECT_FALSE(decode(tiff.data(), uint32_t(tiff.size()), kLuRaWave, bmp))
      << "a decompressor outside the library folder was used";
  EXPECT_FALSE(GetModuleHandleA("IMAGING.DLL"));

  // Next to the library it is found on the next use, and its buffer released.
  ASSERT_TRUE(CopyFileA(fake.c_str(), (library + "\\IMAGING.DLL").c_str(), FALSE));
  ASSERT_TRUE(decode(tiff.data(), uint32_t(tiff.size()), kLuRaWave, bmp));
  EXPECT_EQ(bmp.GetWidth(), 12);
  EXPECT_EQ(bmp.GetPixel(6, 6), RGB(10, 200, 30));
  HMODULE loaded = GetModuleHandleA("IMAGING.DLL");
  ASSERT_TRUE(loaded);
  char loadedPath[MAX_PATH];
  GetModuleFileNameA(loaded, loadedPath, MAX_PATH);
  EXPECT_EQ(lstrcmpiA(fx::UnixPath(Folder(loadedPath)).c_str(), fx::UnixPath(library).c_str()), 0)
      << loadedPath;
  auto deletes = reinterpret_cast<LONG (*)()>(
      reinterpret_cast<void*>(GetProcAddress(loaded, "FakeDecompressorDeletes")));
  ASSERT_TRUE(deletes);
  EXPECT_EQ(deletes(), 1);
  SetCurrentDirectoryA(bin.c_str());
}

}  // namespace
