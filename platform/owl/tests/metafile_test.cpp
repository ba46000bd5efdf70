// Metafiles recorded through TMetaFileDC, loaded from a file, played back and
// put on the clipboard.
#include <owl/clipboard.h>
#include <owl/metafile.h>
#include <owl/owl.h>  // every header compiles on its own and together

#include <gtest/gtest.h>

#include <string>

namespace {
// A null file name records in memory instead of on disk. The returned handle belongs to the
// caller: one test deletes it, the other passes it on with AutoDelete.
HMETAFILE RecordRectangle(const char* file) {
  TMetaFileDC dc(file);
  TBrush red(TColor(255, 0, 0));
  dc.SelectObject(red);
  dc.Rectangle(0, 0, 40, 20);
  return dc.Close();
}

// The bitmap starts white and (10,10) lies well inside the 40 by 20 rectangle, so red can only
// come from the playback.
TColor PixelAfterPlaying(TMetaFilePict& mf) {
  TMemoryDC dc;
  // Made for the screen because a new memory DC holds a monochrome bitmap, and one compatible with
  // that would lose the red.
  TBitmap bits(TScreenDC().GetHDC(), 50, 30);
  dc.SelectObject(bits);
  dc.PatBlt(TRect(0, 0, 50, 30), WHITENESS);
  EXPECT_TRUE(mf.PlayOnto(dc));
  TColor c = dc.GetPixel(10, 10);
  // bits is destroyed before dc, and a bitmap still selected into a DC cannot be deleted.
  dc.RestoreBitmap();
  return c;
}
}  // namespace

TEST(MetaFile, RecordedFileLoadsAndPlaysBack) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  std::string file =
      std::string(dir) + "owl_test_" + std::to_string(GetCurrentProcessId()) + ".wmf";
  // For a metafile on disk this frees only the handle; the file stays for the load below.
  DeleteMetaFile(RecordRectangle(file.c_str()));

  TMetaFilePict fromFile(file.c_str());
  ASSERT_TRUE(fromFile.IsOK());
  EXPECT_EQ(PixelAfterPlaying(fromFile), TColor(255, 0, 0));
  DeleteFileA(file.c_str());

  TMetaFilePict missing("Z:\\no\\such\\file.wmf");
  EXPECT_FALSE(missing.IsOK());
  TMemoryDC dc;
  EXPECT_FALSE(missing.PlayOnto(dc));
}

TEST(MetaFile, CopyOnTheClipboardKeepsExtentAndStaysValidAfterTheOriginalIsGone) {
  {
    // The block ends the life of mf and closes the clipboard, so the checks below depend on the
    // clipboard's own data.
    TMetaFilePict mf(RecordRectangle(nullptr), AutoDelete);
    mf.SetSize(TSize(400, 200));
    TClipboard clipboard(nullptr);
    ASSERT_TRUE(clipboard.IsOpen());
    ASSERT_TRUE(clipboard.EmptyClipboard());
    ASSERT_TRUE(mf.ToClipboard(clipboard));
  }
  TClipboard clipboard(nullptr);
  ASSERT_TRUE(clipboard.IsOpen());
  HANDLE data = clipboard.GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(data, nullptr);
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(data));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, 400);
  EXPECT_EQ(pict->yExt, 200);
  TMetaFilePict copy(pict->hMF);
  EXPECT_EQ(PixelAfterPlaying(copy), TColor(255, 0, 0));
  GlobalUnlock(data);
}
