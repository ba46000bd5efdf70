// The picture view and the video page, opened through the library's exports
// over a measurement built here: navigation checked on the window's pixels,
// playback, selection by time, deletion rights, export and printing through
// the real dialogs, and the video page's placement.
#include "PictureDataBlock.h"
#include <testing/PdfPrinter.h>
#include "PictureDlgClient.h"
#include "PictureFixtures.h"
#include "PictureWin.h"
#include "VisExports.h"

#include <norax/ZoNoraxMan.h>
#include <owl/window.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

namespace {

namespace fx = picture_fixtures;
using testing_ui::waitUntil;

constexpr int kPictures = 6;
// Shows samples the window at (20, 10), so the pictures must be larger than that, and the point
// must stay clear of the black 4 x 4 corner that Solid draws.
constexpr int kW = 40, kH = 30;
constexpr DWORD kWait = 10000;

// Entry 0 is RGB(20, 200, 60) and entry 5 is RGB(220, 50, 185). The colours differ for every
// entry, so one pixel tells which picture is shown. A seventh entry would need red 260, which no
// longer fits a byte.
COLORREF Colour(int i) { return RGB(40 * i + 20, 200 - 30 * i, 60 + 25 * i); }

// One measurement with six pictures (entry 2 invalid) and their times.
struct Measurement {
  uint16_t app = 0;
  uint16_t pictures = 0;
  // Fills two channels of one segment with the same number of entries, so that picture i belongs
  // to time i. The pictures lie in memory, not in files.
  Measurement() {
    ZoNoraxMan* norax = Norax(0);
    app = norax->CreateMeasApp("picture view");
    norax->AddSegment(app, 0, "run");
    pictures = norax->AddChannel(app, ZoChannelId(65, 0, 4), 1160);
    const uint16_t times = norax->AddChannel(app, ZoChannelId(7, 4, 4));
    t_picture records[kPictures];
    float t[kPictures];
    for (int i = 0; i < kPictures; ++i) {
      std::vector<uint8_t> bytes = fx::Tiff(kW, kH, 5, fx::Solid(Colour(i)));
      // Entry 2 still carries a picture that decodes; the flag alone is what navigation, selection
      // and export have to respect.
      records[i].valid = i == 2 ? 0 : 1;
      records[i].format = kPictureTIFF;
      records[i].width = kW;
      records[i].height = kH;
      records[i].SetData(bytes.data(), uint32_t(bytes.size()));
      // Picture 4 claims pixels of almost no width: no scale bar fits.
      if (i == 4) records[i].pixelWidth = 1e-20f;
      // The times run 0.0, 0.5, 1.0, 1.5, 2.0, 2.5 s; the selection tests depend on these values.
      t[i] = 0.5f * float(i);
    }
    norax->AppendPictures(app, pictures, 0, records, kPictures);
    norax->AppendValues(app, times, 0, t, kPictures);
  }
  // The block is fetched anew on each call, so a deletion made by the view shows up here. A block
  // that is missing or of another type counts as not valid.
  bool Valid(int i) {
    std::unique_ptr<ZoDataBlockBase> block(Norax(0)->GetData(app, pictures, ZoRange()));
    auto* p = dynamic_cast<pictureZoDataBlock*>(block.get());
    return p && p->IsValid(i);
  }
};

// The library is loaded on the first call and the handle kept for later ones. A failed load gives
// null, which the suite's set-up checks.
HMODULE Plotra() {
  static HMODULE module = LoadLibraryA("Plotra.dll");
  return module;
}

// GetProcAddress gives null for a name that the library does not export, and the tests call the
// result without a check.
template <typename F>
F Export(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Plotra(), name)));
}
// The name serves twice: EXPORT(VisRun) takes its type from the declaration of VisRun and looks up
// the string "VisRun", so both must be spelled alike.
#define EXPORT(name) Export<decltype(&name)>(#name)

// GetPixel gives CLR_INVALID for a point outside the visible area, which equals none of the
// colours compared here, so a covered window reads as a mismatch.
COLORREF PixelOf(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

// Pixels of one colour in a part of a window, copied out in one go.
int CountPixels(HWND window, const RECT& part, COLORREF colour) {
  const int w = part.right - part.left, h = part.bottom - part.top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A negative height makes the rows run from the top down.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, section);
  BitBlt(memory, 0, 0, w, h, dc, part.left, part.top, SRCCOPY);
  // GDI may still hold the copy in its batch; the bits must not be read directly before it is
  // flushed.
  GdiFlush();
  // The section stores 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change places:
  // RGB(0x80, 0xC0, 0xFF) is searched as 0x0080C0FF.
  const DWORD wanted = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  int count = 0;
  // The mask drops the fourth byte, which carries no colour.
  for (int i = 0; i < w * h; ++i)
    count += (static_cast<const DWORD*>(bits)[i] & 0xFFFFFF) == wanted;
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return count;
}

// One view and one measurement serve all the tests, and each test inherits the state the last one
// left. After DeleteNeedsRightsAndAnUnsignedFile entry 0 is gone for good, so tests that expect
// CmFirst to show picture 0 must be defined before it; those after it ask Valid or start from
// CmLast.
class PictureView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Plotra());
    data = new Measurement;
    uint16_t apps[] = {data->app};
    handle = EXPORT(VisCreate)(32, apps, 1, 0, "pictures", false);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(EXPORT(VisRun)(handle, true, false));
    // The window can appear after VisRun has returned. The tests use Frame() and Client() without
    // null checks, so none may start before both exist.
    ASSERT_TRUE(waitUntil([] { return Frame() && Frame()->IsWindow() && Client(); }, kWait));
  }
  static void TearDownTestSuite() {
    if (handle) EXPORT(VisClose)(handle);
    handle = 0;
  }
  // Null while the view has no window, or when the window is of another class.
  static k_PictureWin* Frame() {
    TWindow* w = VisGetWindowPtr(handle);
    return dynamic_cast<k_PictureWin*>(w);
  }
  static TPictureDlgClient* Client() { return Frame() ? Frame()->GetClient() : nullptr; }
  static HWND ClientWindow() { return Client()->GetHandle(); }
  // Navigation is handled before the call returns, so a later value set
  // through the worker cannot be overtaken by a command still in the queue.
  static void Command(int id) { SendMessageA(Frame()->GetHandle(), WM_COMMAND, id, 0); }
  // Commands that open a box or a file dialog are posted.
  static void PostCommand(int id) { PostMessageA(Frame()->GetHandle(), WM_COMMAND, id, 0); }
  // Waits until the client shows picture i.
  static ::testing::AssertionResult Shows(int i) {
    // Both conditions are needed: the index can change before the window is repainted, and the
    // pixel alone would not prove the client's own state. The point lies on the picture when it is
    // drawn 1:1 at the top left.
    if (waitUntil(
            [i] {
              return Client()->GetCurrent() == i && PixelOf(ClientWindow(), 20, 10) == Colour(i);
            },
            kWait))
      return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "current %d, pixel %06lx, picture %d is %06lx",
                  int(Client()->GetCurrent()), PixelOf(ClientWindow(), 20, 10), i, Colour(i));
    return ::testing::AssertionFailure() << text;
  }

  static Measurement* data;
  static uint16_t handle;
};
Measurement* PictureView::data = nullptr;
uint16_t PictureView::handle = 0;

// Expects picture 0 without sending a command, so it has to run before the tests that navigate.
TEST_F(PictureView, OpensAsATopLevelWindowCaptionedPicture) {
  HWND frame = Frame()->GetHandle();
  EXPECT_EQ(testing_ui::windowText(frame), "Picture");
  EXPECT_TRUE(GetWindowLongA(frame, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_TRUE(Shows(0)) << "the first picture, drawn 1:1 at the top left";
}

// Entry 2 is passed over in both directions: next goes from 1 to 3, previous from 3 to 1.
TEST_F(PictureView, StepsThroughTheSeriesSkippingInvalidEntries) {
  struct Step {
    int command;
    int shows;
  } steps[] = {
      {k_PictureWin::CmFirst, 0},    {k_PictureWin::CmNext, 1},     {k_PictureWin::CmNext, 3},
      {k_PictureWin::CmLast, 5},     {k_PictureWin::CmPrevious, 4}, {k_PictureWin::CmPrevious, 3},
      {k_PictureWin::CmPrevious, 1}, {k_PictureWin::CmFirst, 0},
  };
  for (const Step& s : steps) {
    Command(s.command);
    ASSERT_TRUE(Shows(s.shows)) << "after command " << s.command << " now "
                                << Client()->GetCurrent();
  }
}

TEST_F(PictureView, DisplayModesAndTheScaleBar) {
  const COLORREF barColour = RGB(0x80, 0xC0, 0xFF);
  Command(k_PictureWin::CmLast);
  ASSERT_TRUE(Shows(5));
  const RECT client = [] {
    RECT r;
    GetClientRect(ClientWindow(), &r);
    return r;
  }();
  // Centred actual size: the 40 x 30 picture at the top left, the 139-pixel
  // bar ending 5 pixels inside its right edge, 10 above its bottom.
  EXPECT_EQ(Client()->GetDrawMode(), 4);
  // The bar runs along row 30 - 10 = 20 and ends near column 40 - 5 = 35. It is longer than the
  // picture is wide, so column 30 is covered by it.
  EXPECT_TRUE(
      waitUntil([] { return PixelOf(ClientWindow(), 30, 20) == RGB(0x80, 0xC0, 0xFF); }, kWait));
  // In actual size the far corner lies outside the 40 x 30 picture; the same point turning into
  // the picture's colour later proves the stretching.
  EXPECT_NE(PixelOf(ClientWindow(), client.right - 2, client.bottom - 2), Colour(5));

  Command(k_PictureWin::CmStretch);
  EXPECT_TRUE(waitUntil(
      [&] {
        // Mode and pixel are polled together, as the mode may already be set while the old drawing
        // is still on the screen.
        return Client()->GetDrawMode() == 1 &&
               PixelOf(ClientWindow(), client.right - 2, client.bottom - 2) == Colour(5);
      },
      kWait))
      << "stretched over the whole client area";
  EXPECT_NE(PixelOf(ClientWindow(), 30, 20), barColour) << "no scale bar when stretched";

  // The mode has to be put back: the view is shared, and Shows counts on the 1:1 drawing.
  Command(k_PictureWin::CmCentred);
  EXPECT_TRUE(waitUntil([] { return Client()->GetDrawMode() == 4; }, kWait));
  EXPECT_TRUE(Shows(5));
}

TEST_F(PictureView, APixelWidthOfAlmostNothingDrawsNoScaleBar) {
  const COLORREF barColour = RGB(0x80, 0xC0, 0xFF);
  RECT client;
  GetClientRect(ClientWindow(), &client);
  Command(k_PictureWin::CmLast);
  ASSERT_TRUE(Shows(5));
  // Picture 5 shows first that the search does find a bar in this band; without that, the count of
  // zero for picture 4 would prove little.
  EXPECT_TRUE(waitUntil(
      [&] {
        return CountPixels(ClientWindow(), {client.left, 10, client.right, 30}, barColour) > 0;
      },
      kWait))
      << "the bar of a picture with the usual pixel width";
  Command(k_PictureWin::CmPrevious);
  ASSERT_TRUE(Shows(4));
  // The bar's line would run along row 20 (10 above the picture's bottom).
  EXPECT_EQ(CountPixels(ClientWindow(), {client.left, 10, client.right, 30}, barColour), 0);
  // The picture's own colour at the bar's usual place shows that the picture was drawn there, not
  // that the window was left blank.
  EXPECT_EQ(PixelOf(ClientWindow(), 30, 20), Colour(4));
}

TEST_F(PictureView, SliderShowsThePictureAtItsPosition) {
  HWND slider = testing_ui::control(Frame()->GetHandle(), k_PictureWin::kSliderId);
  ASSERT_TRUE(slider);
  Command(k_PictureWin::CmFirst);
  ASSERT_TRUE(Shows(0));
  // The maximum is 6 while the last index is 5, so End moves the slider one past the series and
  // the view must still show picture 5.
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), kPictures);
  PostMessageA(slider, WM_KEYDOWN, VK_END, 0);
  EXPECT_TRUE(Shows(5));
  PostMessageA(slider, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_TRUE(Shows(0));
}

TEST_F(PictureView, PlaysForwardToTheLastValidPictureAndStops) {
  Command(k_PictureWin::CmFirst);
  ASSERT_TRUE(Shows(0));
  Command(k_PictureWin::CmPlayForward);
  // The start is awaited first, because a wait for the end alone could succeed before playback has
  // begun.
  EXPECT_TRUE(waitUntil([] { return Client()->IsPlaying(); }, kWait));
  EXPECT_TRUE(waitUntil([] { return !Client()->IsPlaying(); }, kWait));
  EXPECT_TRUE(Shows(5));
  Command(k_PictureWin::CmPlayBackward);
  // Starting from picture 5, the view reaches 0 only by playing, so the two conditions together
  // cannot hold too early.
  EXPECT_TRUE(
      waitUntil([] { return !Client()->IsPlaying() && Client()->GetCurrent() == 0; }, kWait));
  EXPECT_TRUE(Shows(0));
}

TEST_F(PictureView, SelectTimeShowsTheFirstPictureAtOrAfterIt) {
  Command(k_PictureWin::CmFirst);
  ASSERT_TRUE(Shows(0));
#pragma pack(push, 1)
  // The record is a 4-byte time followed directly by a 2-byte application number. Default
  // alignment would pad it to 8 bytes, which the static_assert below rules out.
  struct {
    float time;
    uint16_t app;
  } value = {1.7f, data->app};
#pragma pack(pop)
  static_assert(sizeof value == 6);
  // 1.7 s lies between entry 3 (1.5 s) and entry 4 (2.0 s), so the later one is shown.
  ASSERT_TRUE(EXPORT(VisSetValue)(handle, 1407, &value, sizeof value, false));
  EXPECT_TRUE(Shows(4));
  value.time = 0.9f;  // entry 2 (1.0 s) is invalid: the next valid one
  ASSERT_TRUE(EXPORT(VisSetValue)(handle, 1407, &value, sizeof value, false));
  EXPECT_TRUE(Shows(3));
  // A value shorter than the record selects nothing and breaks nothing.
  value.time = 0.0f;
  // Four bytes hold the time but not the application number.
  ASSERT_TRUE(EXPORT(VisSetValue)(handle, 1407, &value, 4, false));
  Command(k_PictureWin::CmLast);
  EXPECT_TRUE(Shows(5));
}

// The refusal comes on a thread of its own: while it is open the worker
// goes on serving the views (here a selection by time through the library).
TEST_F(PictureView, TheRefusalOfADeleteLeavesTheViewsWorking) {
  Command(k_PictureWin::CmFirst);
  ASSERT_TRUE(Shows(0));
  // Level 100 may not delete and level 1000 may, as the two delete tests show. The level outlives
  // the test, so it is set back at the end.
  EXPORT(VisChangeUserInfo)(nullptr, nullptr, 100);
  PostCommand(k_PictureWin::CmDelete);
  HWND box = testing_ui::findWindow("Access denied", "#32770", kWait);
  ASSERT_TRUE(box);
  // Different threads are the point of the test: a box on the frame's own thread would hold up the
  // work done there.
  EXPECT_NE(GetWindowThreadProcessId(box, nullptr),
            GetWindowThreadProcessId(Frame()->GetHandle(), nullptr));
#pragma pack(push, 1)
  struct {
    float time;
    uint16_t app;
  } value = {1.4f, data->app};
#pragma pack(pop)
  // The call runs on a thread of its own so that, if the worker is blocked, the test fails after 5
  // seconds instead of hanging here. 1.4 s selects entry 3 at 1.5 s.
  auto select = std::async(std::launch::async, [&] {
    return EXPORT(VisSetValue)(handle, 1407, &value, sizeof value, false);
  });
  const bool served = select.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  EXPECT_TRUE(served) << "the worker waits for the box";
  if (served) {
    EXPECT_TRUE(Shows(3));
  }
  EXPECT_TRUE(IsWindow(box)) << "the box is still open";
  // The box is closed before select.wait(): if the worker did wait for the box, the pending call
  // could finish only after this, and waiting first would never end.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(testing_ui::waitForClose(box, kWait));
  select.wait();
  EXPECT_TRUE(data->Valid(0));
  EXPORT(VisChangeUserInfo)(nullptr, nullptr, 1000);
}

// Three attempts on entry 0: refused for the user's level, refused for the signed file, then
// carried out. Each refusal is awaited through its message box before the entry is checked.
TEST_F(PictureView, DeleteNeedsRightsAndAnUnsignedFile) {
  testing_ui::MessageBoxWatcher boxes;
  Command(k_PictureWin::CmFirst);
  ASSERT_TRUE(Shows(0));
  auto visUser = EXPORT(VisChangeUserInfo);
  visUser(nullptr, nullptr, 100);
  PostCommand(k_PictureWin::CmDelete);
  ASSERT_TRUE(boxes.waitFor(1, kWait));
  EXPECT_EQ(boxes.seen()[0].caption, "Access denied");
  EXPECT_TRUE(data->Valid(0));

  visUser(nullptr, nullptr, 1000);
  // The level is raised before the file is marked as signed, so that the signature is the one
  // remaining reason to refuse.
  Norax(0)->SetSecurityStatus(data->app, 1);
  PostCommand(k_PictureWin::CmDelete);
  ASSERT_TRUE(boxes.waitFor(2, kWait));
  EXPECT_NE(boxes.seen()[1].text.find("Signed file"), std::string::npos) << boxes.seen()[1].text;
  EXPECT_TRUE(data->Valid(0));

  Norax(0)->SetSecurityStatus(data->app, 0);
  PostCommand(k_PictureWin::CmDelete);
  // A deletion that succeeds opens no box to wait for, so the data itself is polled; the count of
  // two boxes at the end confirms it.
  EXPECT_TRUE(waitUntil([] { return !data->Valid(0); }, kWait)) << "allowed, but not deleted";
  EXPECT_TRUE(Shows(1)) << "the next valid picture after the deleted one";
  EXPECT_EQ(boxes.seen().size(), 2u);
}

// Types a file name into the common save dialog that the command opens.
FILE* DebugFile() {
  // Opened on first use and kept open; when the file cannot be created, the list goes to stderr.
  static FILE* f = std::fopen("picture_view_windows.txt", "w");
  return f ? f : stderr;
}

// Lists the top-level windows of this process alone. Returning TRUE keeps the enumeration going to
// the last window.
BOOL CALLBACK ListWindow(HWND h, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId())
    std::fprintf(DebugFile(), "window '%s' class '%s' visible %d\n",
                 testing_ui::windowText(h).c_str(), testing_ui::className(h).c_str(),
                 IsWindowVisible(h));
  // Flushed after each window, so the list survives if the test process ends abruptly.
  std::fflush(DebugFile());
  return TRUE;
}

// Gives true only once the dialog has closed. If it does not appear or does not close, the
// process's windows are listed to show what was open instead.
bool AnswerSaveDialog(const std::string& path) {
  HWND dialog = testing_ui::findWindow("Save As", "#32770", kWait);
  if (!dialog) EnumWindows(ListWindow, 0);
  if (!dialog) return false;
  HWND edit = testing_ui::control(dialog, 1148);  // the explorer dialog's file name box
  if (!edit) edit = testing_ui::control(dialog, 1152);
  if (!edit) return false;
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  testing_ui::pressButton(dialog, IDOK);
  if (testing_ui::waitForClose(dialog, kWait)) return true;
  EnumWindows(ListWindow, 0);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // never leave the worker in a dialog
  return false;
}

// The scratch folders are Unix paths; the file dialog wants a drive.
std::string DosPath(std::string path) {
  // /tmp/run becomes Z:\tmp\run; a path that already has a drive keeps it.
  for (char& c : path)
    if (c == '/') c = '\\';
  return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
}

TEST_F(PictureView, SaveAllImagesNumbersByEntry) {
  testing_ui::MessageBoxWatcher boxes;
  const std::string folder = DosPath(testing_paths::scratchFolder("picture_save_all"));
  PostCommand(k_PictureWin::CmSaveAll);
  ASSERT_TRUE(AnswerSaveDialog(folder + "\\run.tif"));
  ASSERT_TRUE(boxes.waitFor(1, kWait));
  EXPECT_EQ(boxes.seen()[0].text, "\nSave pictures ok\n\n\n");
  for (int i = 0; i < kPictures; ++i) {
    char name[32];
    // File numbers are the entry index plus one: entry 0 gives run00001.tif. Invalid entries leave
    // a gap, so entry 2 means that run00003.tif must be absent while run00004.tif exists.
    std::snprintf(name, sizeof name, "\\run%05i.tif", i + 1);
    const bool expected = data->Valid(i);
    EXPECT_EQ(GetFileAttributesA((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES, expected)
        << name;
  }
}

TEST_F(PictureView, SavesTheCurrentImageAsBitmapAndTheSeriesAsAvi) {
  testing_ui::MessageBoxWatcher boxes;
  const std::string folder = DosPath(testing_paths::scratchFolder("picture_save_one"));
  Command(k_PictureWin::CmLast);
  ASSERT_TRUE(Shows(5));
  PostCommand(k_PictureWin::CmSaveImage);
  ASSERT_TRUE(AnswerSaveDialog(folder + "\\last.bmp"));
  ASSERT_TRUE(boxes.waitFor(1, kWait));
  EXPECT_EQ(boxes.seen()[0].text, "\nSave ok\n\n\n");
  const std::vector<uint8_t> bmp = fx::ReadFile(folder + "\\last.bmp");
  // 54 bytes are the two BMP headers, 14 + 40, so a larger file has pixels too.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');

  PostCommand(k_PictureWin::CmSaveAVI);
  ASSERT_TRUE(AnswerSaveDialog(folder + "\\series.avi"));
  ASSERT_TRUE(boxes.waitFor(2, kWait));
  EXPECT_EQ(boxes.seen()[1].text, "\nSave as AVI\n ok\n\n\n");
  // Counted at run time because the delete test may have run before: 4 pictures remain after it, 5
  // when this test runs alone.
  int valid = 0;
  for (int i = 0; i < kPictures; ++i) valid += data->Valid(i) ? 1 : 0;
  EXPECT_EQ(fx::ProbeVideo(folder + "\\series.avi", folder), "40,30," + std::to_string(valid));
}

// Uses a measurement and a view of its own, so the shared ones keep their pictures. The commands
// are posted straight to this frame, since PostCommand addresses the shared view.
TEST_F(PictureView, ExportsReportPicturesThatCouldNotBeWritten) {
  // A second view over a series whose second picture lost its file.
  ZoNoraxMan* norax = Norax(0);
  const uint16_t app = norax->CreateMeasApp("broken pictures");
  norax->AddSegment(app, 0, "run");
  const uint16_t channel = norax->AddChannel(app, ZoChannelId(65, 0, 4), 1160);
  t_picture records[2];
  std::vector<uint8_t> bytes = fx::Tiff(kW, kH, 1, fx::Solid(Colour(1)));
  records[0].valid = 1;
  records[0].format = kPictureTIFF;
  records[0].SetData(bytes.data(), uint32_t(bytes.size()));
  records[1].valid = 1;
  records[1].format = kPictureTIFF;
  // The second record is marked valid and has a size and a path but no bytes in memory, so the
  // failure comes up only when the file is read.
  records[1].size = 500;
  std::snprintf(records[1].path, sizeof records[1].path, "%s", "Z:\\no\\such\\picture.tif");
  norax->AppendPictures(app, channel, 0, records, 2);
  uint16_t apps[] = {app};
  const uint16_t view = EXPORT(VisCreate)(32, apps, 1, 0, "broken", false);
  ASSERT_NE(view, 0);
  ASSERT_TRUE(EXPORT(VisRun)(view, true, false));
  k_PictureWin* frame = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        frame = dynamic_cast<k_PictureWin*>(VisGetWindowPtr(view));
        return frame && frame->IsWindow() && frame->GetClient();
      },
      kWait));
  testing_ui::MessageBoxWatcher boxes;
  const std::string folder = DosPath(testing_paths::scratchFolder("picture_save_broken"));
  PostMessageA(frame->GetHandle(), WM_COMMAND, k_PictureWin::CmSaveAll, 0);
  ASSERT_TRUE(AnswerSaveDialog(folder + "\\b.tif"));
  ASSERT_TRUE(boxes.waitFor(1, kWait));
  EXPECT_EQ(boxes.seen()[0].text, "\nError Save pictures: 1\n\n\n");
  // The failing second picture must not cost the first one its file.
  EXPECT_NE(GetFileAttributesA((folder + "\\b00001.tif").c_str()), INVALID_FILE_ATTRIBUTES);

  PostMessageA(frame->GetHandle(), WM_COMMAND, k_PictureWin::CmSaveAVI, 0);
  ASSERT_TRUE(AnswerSaveDialog(folder + "\\b.avi"));
  ASSERT_TRUE(boxes.waitFor(2, kWait));
  EXPECT_EQ(boxes.seen()[1].text, "\nError Save as AVI: 1\n\n\n");
  // The view is closed before the measurement it shows.
  EXPECT_TRUE(EXPORT(VisClose)(view));
  norax->CloseMeasApp(app);
}

TEST_F(PictureView, PrintsTheCurrentPictureOnOnePage) {
  const char* dir = std::getenv("KANDOR_PDF_DIR");
  KANDOR_NEED_PDF_PRINTER(dir && *dir);
  std::string folder = std::string("Z:") + dir;
  for (char& c : folder)
    if (c == '/') c = '\\';
  // Taken before the command is posted, so that PDF files from earlier runs in the same folder are
  // not mistaken for this one.
  FILETIME started;
  GetSystemTimeAsFileTime(&started);
  PostCommand(k_PictureWin::CmPrint);
  HWND dialog = testing_ui::findWindow("Print", "#32770", kWait);
  ASSERT_TRUE(dialog);
  testing_ui::pressButton(dialog, IDOK);
  std::string pdf;
  ASSERT_TRUE(waitUntil(
      [&] {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((folder + "\\Test*.pdf").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return false;
        do {
          // A file that exists but is still empty is passed over, and the folder is searched again
          // in the next round.
          if (CompareFileTime(&fd.ftLastWriteTime, &started) >= 0 && fd.nFileSizeLow > 0)
            pdf = folder + "\\" + fd.cFileName;
        } while (FindNextFileA(h, &fd));
        FindClose(h);
        return !pdf.empty();
      },
      30000));
  Sleep(500);  // the backend may still be writing
  std::vector<uint8_t> bytes = fx::ReadFile(pdf);
  const std::string text(bytes.begin(), bytes.end());
  // Image objects in a PDF carry the name /Image, so a search through the raw bytes tells whether
  // a picture reached the page.
  EXPECT_NE(text.find("/Image"), std::string::npos) << "the page carries no picture: " << pdf;
  DeleteFileA(pdf.c_str());
}

// ---- the video page ----

TEST(VideoPage, OpensHiddenShowsAndFollowsItsParent) {
  auto visCreate = EXPORT(VisCreate);
  auto visRun = EXPORT(VisRun);
  // A parent view: a video page without parent of its own serves as the host's window.
  const uint16_t parent = visCreate(16, nullptr, 0, 0, "parent", false);
  ASSERT_NE(parent, 0);
  ASSERT_TRUE(visRun(parent, true, false));
  ASSERT_TRUE(waitUntil(
      [&] { return VisGetWindowPtr(parent) && VisGetWindowPtr(parent)->IsWindow(); }, kWait));
  TWindow* parentFrame = VisGetWindowPtr(parent);
  // The second run is what makes the window visible, as the page below shows step by step.
  ASSERT_TRUE(visRun(parent, true, false));
  ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(parentFrame->GetHandle()) != 0; }, kWait));
  // The page is measured against the parent's client area, so the parent first gets a known size.
  SetWindowPos(parentFrame->GetHandle(), nullptr, 0, 0, 600, 400, SWP_NOZORDER);

  const uint16_t page = visCreate(16, nullptr, 0, parent, "page", false);
  ASSERT_NE(page, 0);
  ASSERT_TRUE(visRun(page, true, false));
  ASSERT_TRUE(
      waitUntil([&] { return VisGetWindowPtr(page) && VisGetWindowPtr(page)->IsWindow(); }, kWait));
  HWND frame = VisGetWindowPtr(page)->GetHandle();
  EXPECT_FALSE(IsWindowVisible(frame)) << "the first run leaves the page hidden";
  ASSERT_TRUE(visRun(page, true, false));
  EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(frame) != 0; }, kWait));
  EXPECT_TRUE(GetWindowLongA(frame, GWL_STYLE) & WS_CHILD);

  // The page sits at the origin of the parent's client area, takes 80 percent of its width,
  // rounded down, and its full height: a client width of 500 gives 400.
  auto placed = [&](int w, int h) {
    RECT r;
    GetWindowRect(frame, &r);
    POINT p = {r.left, r.top};
    ScreenToClient(parentFrame->GetHandle(), &p);
    return p.x == 0 && p.y == 0 && r.right - r.left == w * 800 / 1000 && r.bottom - r.top == h;
  };
  RECT client;
  GetClientRect(parentFrame->GetHandle(), &client);
  EXPECT_TRUE(waitUntil([&] { return placed(client.right, client.bottom); }, kWait));
  SetWindowPos(parentFrame->GetHandle(), nullptr, 0, 0, 500, 300, SWP_NOZORDER);
  GetClientRect(parentFrame->GetHandle(), &client);
  // The registered name gives the same message number wherever it is asked for in the session. The
  // test posts it to the page itself after resizing the parent.
  PostMessageA(frame, RegisterWindowMessageA("RM_Parent_Sized"), 0, 0);
  EXPECT_TRUE(waitUntil([&] { return placed(client.right, client.bottom); }, kWait));

  // A picture view with the same parent is a bordered child without caption in the same place.
  const uint16_t picture = visCreate(32, nullptr, 0, parent, "child pictures", false);
  ASSERT_NE(picture, 0);
  ASSERT_TRUE(visRun(picture, true, false));
  ASSERT_TRUE(waitUntil(
      [&] { return VisGetWindowPtr(picture) && VisGetWindowPtr(picture)->IsWindow(); }, kWait));
  const LONG style = GetWindowLongA(VisGetWindowPtr(picture)->GetHandle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_TRUE(style & WS_BORDER);
  // WS_CAPTION consists of two bits, one of which is WS_BORDER. A test for non-zero would be true
  // for the border alone, so the whole mask is compared.
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
  RECT pictureRect, pageRect;
  GetWindowRect(VisGetWindowPtr(picture)->GetHandle(), &pictureRect);
  GetWindowRect(frame, &pageRect);
  // Both windows are children of the same parent, so equal screen rectangles mean the same
  // placement rule.
  EXPECT_TRUE(EqualRect(&pictureRect, &pageRect));
  EXPECT_TRUE(EXPORT(VisClose)(picture));

  // Codes change nothing on the page.
  EXPORT(VisSetValue)(page, 1100, const_cast<char*>("x"), 2, true);
  EXPORT(VisSetValue)(page, 1101, nullptr, 0, true);
  EXPECT_TRUE(IsWindowVisible(frame));
  // The children are closed before the parent whose window holds them.
  EXPECT_TRUE(EXPORT(VisClose)(page));
  EXPECT_TRUE(EXPORT(VisClose)(parent));
}

}  // namespace
