// Printing and export of the picture display: the print-out of the current
// picture, and saving one picture, every picture or an AVI video of them.
#include "AVIFile.h"
#include "LibrarySettings.h"
#include "MakePic.h"
#include "PictureDataBlock.h"
#include "PictureDlgClient.h"
#include "TimeMessageBox.h"
#include "WindowPrintout.h"

#include "PumpMessages.h"
#include <language/Language.h>
#include <owl/commdlg.h>
#include <owl/printer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Explorer style and a prompt before overwriting; a new file is the usual
// answer to a save dialog, so the file need not exist.
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;

std::string Lang(const char* text) { return LangGetText(text, 1); }

// With untranslated texts, "Save pictures" and 3 give "Error Save pictures: 3" and a line break.
std::string FailureText(const char* operation, int failed) {
  char count[32];
  std::snprintf(count, sizeof count, ": %i\n", failed);
  return Lang("Error") + " " + Lang(operation) + count;
}

}  // namespace

void TPictureDlgClient::ShowCompletion(const std::string& text) {
  k_TimeMessageBox box(HWindow, text.c_str(), nullptr, 2000, true);
  box.Show();
}

// Offers the file types that suit the stored format, the first one also giving the default
// extension. For a video the format is not looked at, so SaveAsAVI can pass 0. A cancelled dialog
// returns an empty string, on which the callers stop without a message.
std::string TPictureDlgClient::AskFileName(int32_t format, bool avi) {
  const char* filter = nullptr;
  const char* ext = nullptr;
  if (avi) {
    filter = "AVI-File(*.avi)|*.avi|";
    ext = "avi";
  } else if (format == kPictureTIFF) {
    filter = "Tag Image File Format TIFF(*.tif)|*.tif|Bitmap(*.bmp, *.dib)|*.bmp|";
    ext = "tif";
  } else if (format == kPictureJPEG) {
    filter = "JPEG-Standard(*.jpg)|*.jpg|";
    ext = "jpg";
  } else if (format == kPictureBMP) {
    filter = "Bitmap(*.bmp, *.dib)|*.bmp|";
    ext = "bmp";
  } else if (format == kPictureLWF) {
    filter =
        "LuRaWave File Format(*.lwf)|*.lwf|Tag Image File Format TIFF(*.tif)|*.tif|"
        "Bitmap(*.bmp, *.dib)|*.bmp|";
    ext = "lwf";
  }
  TOpenSaveDialog::TData data(kSaveFlags, filter, nullptr, nullptr, ext);
  if (TFileSaveDialog(this, data).Execute() != IDOK) return {};
  return data.GetFileName();
}

void TPictureDlgClient::Print() {
  if (!m_pPictures || m_nCurrent < 0 || m_nCurrent >= EntryCount()) return;
  t_picture& record = m_pPictures->GetPicture(m_nCurrent);
  TPrinter printer;
  TWindowPrintout printout("Test", this, record, m_nDrawMode);
  // OWL reports printer trouble by exception; it is caught here so that it ends in a message and
  // not outside the command.
  try {
    printer.Print(this, printout, true);
  } catch (const TXPrinter& e) {
    MessageBox(e.why(), Lang("Print").c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
}

// Shows no message itself; false stands both for no current picture and for a failed export.
bool TPictureDlgClient::SaveImageTo(const char* path) {
  if (!m_pPictures || m_nCurrent < 0 || m_nCurrent >= EntryCount()) return false;
  return CMakePic().Export(path, m_pPictures->GetPicture(m_nCurrent));
}

void TPictureDlgClient::SaveImage() {
  if (!m_pPictures || EntryCount() == 0 || m_nCurrent < 0 || m_nCurrent >= EntryCount()) return;
  const std::string path = AskFileName(m_pPictures->GetPicture(m_nCurrent).format, false);
  if (path.empty()) return;
  if (SaveImageTo(path.c_str()))
    ShowCompletion(Lang("Save") + " " + Lang("ok") + "\n");
  else
    ShowCompletion(Lang("Error") + " " + Lang("Save") + "\n");
}

int TPictureDlgClient::SaveAllImagesTo(const char* path) {
  if (!m_pPictures) return 0;
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(path, drive, dir, name, ext);
  int failed = 0;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  for (long i = 0; i < EntryCount(); ++i) {
    // PumpMessages can run commands that reload or drop the block, so the pointer and the count
    // are looked at again for each entry.
    if (m_pPictures && m_pPictures->IsValid(i)) {
      char target[MAX_PATH * 2];
      std::snprintf(target, sizeof target, "%s%s%s%05i%s", drive, dir, name, int(i + 1), ext);
      if (!CMakePic().Export(target, m_pPictures->GetPicture(i))) ++failed;
    }
    PumpMessages();
  }
  // SetCursor returns null if no cursor was set before; the arrow then replaces the hourglass.
  SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
  return failed;
}

void TPictureDlgClient::SaveAllImages() {
  if (!m_pPictures || EntryCount() == 0) return;
  // The current picture's format decides the file types offered, or that of entry 0 if the index
  // is out of range. The extension chosen then serves for every picture.
  const long current = m_nCurrent >= 0 && m_nCurrent < EntryCount() ? m_nCurrent : 0;
  const std::string path = AskFileName(m_pPictures->GetPicture(current).format, false);
  if (path.empty()) return;
  const int failed = SaveAllImagesTo(path.c_str());
  if (failed == 0)
    ShowCompletion(Lang("Save pictures") + " " + Lang("ok") + "\n");
  else
    ShowCompletion(FailureText("Save pictures", failed));
}

int TPictureDlgClient::SaveAsAVITo(const char* path) {
  if (!m_pPictures) return 0;
  int failed = 0;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  PumpMessages();
  {
    // The inner block ends the writer's life before the cursor is restored.
    CPictureToAVI avi(path, -1, -1);
    int added = 0;
    for (long i = 0; i < EntryCount(); ++i) {
      if (m_pPictures && m_pPictures->IsValid(i)) {
        avi.AddPicture(m_pPictures->GetPicture(i));
        // Successes are counted apart because Close can still undo them: with 8 added and 2
        // refused the result is 2, but 10 if Close fails.
        avi.LastAdded() ? ++added : ++failed;
      }
      PumpMessages();
    }
    // A video that could not be put in place holds none of its pictures.
    if (!avi.Close()) failed += added;
  }
  SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
  return failed;
}

void TPictureDlgClient::SaveAsAVI() {
  if (!m_pPictures || EntryCount() == 0) return;
  const std::string path = AskFileName(0, true);
  if (path.empty()) return;
  const int failed = SaveAsAVITo(path.c_str());
  if (failed == 0)
    ShowCompletion(Lang("Save as AVI") + "\n " + Lang("ok") + "\n");
  else
    ShowCompletion(FailureText("Save as AVI", failed));
}
