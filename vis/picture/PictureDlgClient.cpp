/*
 * Shows one picture of a measurement at a time and keeps the slider, the status text and the
 * overlays in step with it. Two blocks, pictures and times, are read from the measurement and
 * share one entry index. Stepping, playback, the slider and the time lookup choose an index, which
 * then passes through ShowCurrent and ShowRecord to DrawPicture; painting and resizing take the
 * same path through Redraw. Playback ticks come in as posted messages, so the stepping is done by
 * the window and not by the timer's thread. The blocks can be replaced at run time, so the index
 * is checked against them before use.
 */
#include "PictureDlgClient.h"

#include "LibrarySettings.h"
#include "MakePic.h"
#include "PictureDataBlock.h"
#include "VideoSlider.h"
#include "WorkerMessageBox.h"

#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <owl/dc.h>
#include <owl/gadgets.h>
#include <units/Units.h>

#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Posted by the playback timer's callback; wParam carries the timer id.
constexpr UINT kPlaybackStepMessage = WM_APP + 0x2B1;

// One picture drawing at a time in the whole process: a drawing that would
// start while another runs (its message dispatch) is dropped.
bool g_drawing = false;

ZoChannelId PictureChannel() { return ZoChannelId(65, 0, 4); }
ZoChannelId TimeChannel() { return ZoChannelId(7, 4, 4); }

bool IsNoValue(float v) { return ZoIsNoValueFloat(&v); }

// Pixels; far beyond any screen, well inside GDI's coordinate range.
constexpr double kLongestScaleBar = 32767.0;

void CALLBACK PlaybackTick(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // Runs on the timer's own thread: touch no window, only post.
  PostMessageA(reinterpret_cast<HWND>(user), kPlaybackStepMessage, timerId, 0);
}

// Creates the key if it is missing. The caller closes the handle; on null both callers skip the
// settings, which leaves the defaults or the stored values as they are.
HKEY OpenPictureKey(REGSAM access) {
  const std::string key = PerUserRegistryKey("Picture");
  HKEY h = nullptr;
  char cls[] = "Class";
  if (RegCreateKeyExA(RegistryRoot, key.c_str(), 0, cls, REG_OPTION_NON_VOLATILE, access, nullptr,
                      &h, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return h;
}

// Leaves value untouched if the entry is missing or longer than two bytes, since the query then
// fails. Two bytes are read low byte first, so 01 00 gives 1; a single byte is taken as the low
// one.
void ReadSetting(HKEY key, const char* name, uint16_t& value) {
  uint8_t bytes[2] = {};
  DWORD size = sizeof bytes;
  if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) == ERROR_SUCCESS && size > 0)
    value = uint16_t(bytes[0] | (size > 1 ? bytes[1] << 8 : 0));
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TPictureDlgClient, TDialog)
EV_WM_PAINT, EV_WM_SIZE, EV_WM_LBUTTONDOWN, EV_WM_LBUTTONUP, EV_WM_MOUSEMOVE,
    EV_MESSAGE(kPlaybackStepMessage, EvPlaybackStep), END_RESPONSE_TABLE;

TPictureDlgClient::TPictureDlgClient(int count, const uint16_t* measApps, TWindow* parent,
                                     TResId resId, TModule* module)
    : TDialog(parent, resId, module) {
  // This only loads data; the first picture is shown by EvInitDialog, once there is a window to
  // draw in.
  SetMeasApps(count, measApps);
  if (HKEY key = OpenPictureKey(KEY_READ)) {
    ReadSetting(key, "Scale", m_nScale);
    ReadSetting(key, "FrameRateFile", m_nFrameRateFile);
    RegCloseKey(key);
  }
}

TPictureDlgClient::~TPictureDlgClient() {
  // The timer must stop before the window it posts to is destroyed.
  StopPlayback();
  Destroy();
  DestroyBlocks();
  if (m_nMeasApp) Norax(0)->CloseMeasApp(m_nMeasApp);
  if (HKEY key = OpenPictureKey(KEY_WRITE)) {
    // The two raw bytes of the uint16_t, low byte first on Windows, are the layout ReadSetting
    // expects.
    RegSetValueExA(key, "Scale", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&m_nScale), 2);
    RegSetValueExA(key, "FrameRateFile", 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(&m_nFrameRateFile), 2);
    RegCloseKey(key);
  }
}

bool TPictureDlgClient::EvInitDialog(HWND focus) {
  bool result = TDialog::EvInitDialog(focus);
  if (m_pPictures) ShowFirst();
  return result;
}

// ---- data ----

void TPictureDlgClient::DestroyBlocks() {
  // The pointers must become null, because the other methods take a null block to mean that
  // nothing is loaded. m_nCurrent is kept, so a reload can go on from the same place.
  delete m_pPictures;
  m_pPictures = nullptr;
  delete m_pTimes;
  m_pTimes = nullptr;
}

long TPictureDlgClient::EntryCount() const {
  return m_pPictures ? long(m_pPictures->GetEntryCount()) : 0;
}

// Picks the first application whose picture channel holds at least one valid picture. The block
// read here is only a probe and is deleted again; LoadPictureData reads the one that is kept. With
// a null array, a count of 0 or no match, m_nMeasApp stays 0 and nothing is loaded.
void TPictureDlgClient::SetMeasApps(int count, const uint16_t* measApps) {
  ZoNoraxMan* norax = Norax(0);
  m_bSliderReset = true;
  DestroyBlocks();
  if (m_nMeasApp) {
    norax->CloseMeasApp(m_nMeasApp);
    m_nMeasApp = 0;
  }
  for (int i = 0; measApps && i < count && !m_nMeasApp; ++i) {
    const uint16_t app = measApps[i];
    if (!app || !norax->ExistChannel(app, PictureChannel())) continue;
    const uint16_t channel = norax->OpenChannel(app, PictureChannel());
    if (!channel) continue;
    ZoDataBlockBase* block = norax->GetData(app, channel, ZoRange());
    if (auto* pictures = dynamic_cast<pictureZoDataBlock*>(block)) {
      for (unsigned long k = 0; k < pictures->GetEntryCount(); ++k)
        if (pictures->IsValid(k)) {
          // The window keeps a handle of its own, closed by the destructor or the next
          // SetMeasApps. Once it is non-zero the outer loop ends too.
          m_nMeasApp = norax->DuplicateHandle(app);
          break;
        }
    }
    delete block;
    norax->CloseChannel(app, channel);
  }
  LoadPictureData();
}

// Reads both blocks afresh from the kept measurement. Channels are closed as soon as their block
// is read; the blocks belong to this object until DestroyBlocks.
void TPictureDlgClient::LoadPictureData() {
  DestroyBlocks();
  m_bSliderReset = true;
  if (!m_nMeasApp) return;
  ZoNoraxMan* norax = Norax(0);
  if (uint16_t channel = norax->OpenChannel(m_nMeasApp, PictureChannel())) {
    ZoDataBlockBase* block = norax->GetData(m_nMeasApp, channel, ZoRange());
    m_pPictures = dynamic_cast<pictureZoDataBlock*>(block);
    // A block of another type cannot serve as pictures, and after the failed cast only this
    // pointer still leads to it.
    if (!m_pPictures) delete block;
    norax->CloseChannel(m_nMeasApp, channel);
  }
  if (uint16_t channel = norax->OpenChannel(m_nMeasApp, TimeChannel())) {
    m_pTimes = norax->GetData(m_nMeasApp, channel, ZoRange());
    norax->CloseChannel(m_nMeasApp, channel);
    if (m_pTimes) ComputeFrameInterval();
  }
  // An empty block is dropped, so a non-null m_pPictures has at least one entry, though not
  // necessarily a valid one.
  if (m_pPictures && m_pPictures->GetEntryCount() == 0) {
    delete m_pPictures;
    m_pPictures = nullptr;
    m_nCurrent = -1;
  }
}

// Ten steps from 0 s to 1 s (i0 = 0, j = 10) give 1000 / 11, cut to 90 ms; the same entries over
// 0.5 s give 45, raised to 60. A NaN or a value too large for 32 bits keeps the previous interval.
uint32_t TPictureDlgClient::FrameInterval(float t0, long i0, float tj, long j, uint32_t previous) {
  const double interval = (double(tj) - double(t0)) * 1000.0 / double(j - i0 + 1);
  uint32_t result = previous;
  if (interval < 0)
    result = kFixedInterval;  // a clock that ran backwards says nothing about the rate
  else if (interval < 4294967295.0)
    result = uint32_t(interval);
  return result < kMinimumInterval ? kMinimumInterval : result;
}

// Measures from the first entry that has a time to the first such entry at least ten places later,
// so one uneven step counts for little. If there is no such pair, the earlier interval stays,
// raised to the minimum if needed.
void TPictureDlgClient::ComputeFrameInterval() {
  const long n = long(m_pTimes->GetEntryCount());
  long i0 = -1;
  float t0 = 0;
  for (long i = 0; i < n && i0 < 0; ++i) {
    float t = float(m_pTimes->GetEntryValue(i));
    if (!IsNoValue(t)) {
      i0 = i;
      t0 = t;
    }
  }
  if (i0 < 0) {
    m_nDataInterval = m_nDataInterval < kMinimumInterval ? kMinimumInterval : m_nDataInterval;
    return;
  }
  // With i0 = 3 the search begins at entry 13, so a series of 12 entries never enters this loop.
  for (long j = i0 + 10; j < n; ++j) {
    float t = float(m_pTimes->GetEntryValue(j));
    if (!IsNoValue(t)) {
      m_nDataInterval = FrameInterval(t0, i0, t, j, m_nDataInterval);
      return;
    }
  }
  if (m_nDataInterval < kMinimumInterval) m_nDataInterval = kMinimumInterval;
}

// ---- showing ----

void TPictureDlgClient::SetSlider(k_VideoSlider* slider, const TRect& rect) {
  m_pSlider = slider;
  m_SliderRect = rect;
  if (m_pSlider && m_pSlider->IsWindow()) m_pSlider->SetRuler(0);
}

void TPictureDlgClient::SetDrawMode(uint16_t mode) {
  // An unknown mode is ignored and the old one stays; the picture is redrawn in either case.
  if (mode == kDrawStretch || mode == kDrawActualSize || mode == kDrawCentred) m_nDrawMode = mode;
  Redraw();
}

// The range check lets callers store whatever index the block's search functions return: one
// outside the block shows nothing.
void TPictureDlgClient::ShowCurrent(bool toClipboard) {
  if (m_pPictures && m_nCurrent >= 0 && m_nCurrent < EntryCount())
    ShowRecord(m_pPictures->GetPicture(m_nCurrent), toClipboard);
}

void TPictureDlgClient::ShowRecord(const t_picture& record, bool toClipboard) {
  std::vector<uint8_t> bytes;
  // The slider below is moved even if the bytes cannot be read, so it still follows the index.
  const bool have = pictureZoDataBlock::ReadPictureBytes(record, bytes);
  if (m_pSlider && m_pPictures && m_pSlider->IsWindow()) {
    // The range depends on the entry count, so it is set once after each load and not for every
    // picture.
    if (m_bSliderReset) {
      m_pSlider->SetRange(1, int(EntryCount()));
      m_bSliderReset = false;
    }
    m_pSlider->SetWindowPos(nullptr, m_SliderRect.left, m_SliderRect.top, m_SliderRect.Width(),
                            m_SliderRect.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Slider positions start at 1: entry 0 is position 1, and SliderMoved takes the 1 off again.
    m_pSlider->SetPosition(m_nCurrent + 1);
  }
  if (have) DrawPicture(bytes.data(), uint32_t(bytes.size()), record.format, toClipboard);
}

bool TPictureDlgClient::DrawPicture(const uint8_t* bytes, uint32_t size, int32_t format,
                                    bool toClipboard) {
  if (!bytes || !IsWindow()) return false;
  if (g_drawing) return true;
  g_drawing = true;
  HDC dc = ::GetDC(HWindow);
  CMakePic().Draw(HWindow, dc, bytes, size, format, m_nDrawMode, toClipboard);
  ::ReleaseDC(HWindow, dc);
  // The bar goes on after the picture, which would otherwise cover it.
  DrawScaleBar();
  UpdateStatusText();
  g_drawing = false;
  return true;
}

// The client area cut down to the picture's size in pixels, from the top left: a 640 x 480 picture
// in an 800 x 400 client area gives 640 x 400.
TRect TPictureDlgClient::PictureArea() {
  TRect area = GetClientRect();
  if (m_pPictures && m_nCurrent >= 0 && m_nCurrent < EntryCount()) {
    const t_picture& r = m_pPictures->Record(m_nCurrent);
    if (area.right > area.left + r.width) area.right = area.left + r.width;
    if (area.bottom > area.top + r.height) area.bottom = area.top + r.height;
  }
  return area;
}

// Leaves the bar out in stretch mode, where the record's pixel width no longer tells the size of a
// pixel on the screen.
void TPictureDlgClient::DrawScaleBar() {
  if (m_nDrawMode == kDrawStretch || m_nScale == 0 || !m_pPictures || !IsWindow()) return;
  if (m_nCurrent < 0 || m_nCurrent >= EntryCount()) return;
  const t_picture& r = m_pPictures->Record(m_nCurrent);
  const TRect area = PictureArea();
  const double p = r.pixelWidth > 0 ? r.pixelWidth : 3.59e-7;
  // The pixel width is in metres, so p * 1000000 is micrometres per pixel. The fallback of 3.59e-7
  // gives 50 / 0.359, a bar of 139 pixels.
  const double bar = 50.0 / (p * 1000000.0);
  // A pixel width of almost nothing gives a bar no window can show (and no int can hold).
  if (!(bar <= kLongestScaleBar)) return;
  const int length = int(bar);
  const int x1 = area.right - 5, y = area.bottom - 10;
  HDC dc = ::GetDC(HWindow);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x80, 0xC0, 0xFF));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, x1 - length, y - 5, nullptr);
  LineTo(dc, x1 - length, y + 5);
  MoveToEx(dc, x1 - length, y, nullptr);
  LineTo(dc, x1, y);
  MoveToEx(dc, x1, y - 5, nullptr);
  LineTo(dc, x1, y + 5);
  SetTextAlign(dc, TA_BOTTOM | TA_CENTER);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x80, 0xC0, 0xFF));
  const char* text = " 50 \xB5m ";
  TextOutA(dc, x1 - length / 2, y - 2, text, int(strlen(text)));
  // GDI does not delete a pen that is still selected, so the old one goes back first.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ::ReleaseDC(HWindow, dc);
}

// Shows the picture number counted from 1, with the time behind it if the entry has one: entry 4
// at 12.5, with no unit conversion, reads "5 - 12.50" and the unit.
void TPictureDlgClient::UpdateStatusText() {
  if (!m_pStatus) return;
  char text[128];
  float time = 0;
  bool haveTime = false;
  if (m_pTimes && m_nCurrent >= 0) {
    time = float(m_pTimes->GetEntryValue(m_nCurrent));
    haveTime = !IsNoValue(time) && !std::isnan(time);
  }
  if (!haveTime) {
    std::snprintf(text, sizeof text, "%i", m_nCurrent + 1);
  } else {
    // Preset with the raw time, so there is a value to print even if the conversion writes none.
    float shown = time;
    UnitGetCurrent(7, time, &shown);
    std::snprintf(text, sizeof text, "%i - %#.4g %s", m_nCurrent + 1, double(shown),
                  UnitGetUnitText(7));
  }
  m_pStatus->SetText(text);
}

// A negative index becomes 0 and ValidAtOrAfter then settles the entry to show, so this also
// serves after a load that left the index at -1.
void TPictureDlgClient::Redraw() {
  if (!m_pPictures) return;
  if (m_nCurrent < 0) m_nCurrent = 0;
  m_nCurrent = long(m_pPictures->ValidAtOrAfter(m_nCurrent));
  ShowCurrent();
}

// Stops playback first, as ShowLast, ShowNext and ShowPrevious do, so that no later tick moves on
// from the picture the user chose.
void TPictureDlgClient::ShowFirst() {
  StopPlayback();
  if (!m_pPictures) return;
  m_nCurrent = long(m_pPictures->FirstValid());
  ShowCurrent();
}

void TPictureDlgClient::ShowLast() {
  StopPlayback();
  if (!m_pPictures) return;
  if (EntryCount() > 0) m_nCurrent = long(m_pPictures->LastValid());
  ShowCurrent();
}

void TPictureDlgClient::ShowNext() {
  StopPlayback();
  if (!m_pPictures) return;
  const long last = long(m_pPictures->LastValid());
  // After a reload or a deletion the index can lie behind the last valid picture; it is brought
  // back before the step.
  if (m_nCurrent > last) m_nCurrent = last;
  if (m_nCurrent < EntryCount() - 1)
    m_nCurrent = long(m_pPictures->NextValid(m_nCurrent < 0 ? 0 : m_nCurrent));
  ShowCurrent();
}

void TPictureDlgClient::ShowPrevious() {
  StopPlayback();
  if (!m_pPictures) return;
  if (m_nCurrent > 0) m_nCurrent = long(m_pPictures->PrevValid(m_nCurrent));
  ShowCurrent();
}

void TPictureDlgClient::SliderMoved() {
  if (!m_pPictures || !m_pSlider) return;
  const int p = m_pSlider->GetPosition();
  if (p > 0 && p <= EntryCount()) {
    m_nCurrent = long(m_pPictures->ValidAtOrAfter(p - 1));
    Redraw();
  }
}

void TPictureDlgClient::ToggleScale() {
  m_nScale = m_nScale ? 0 : 1;
  Invalidate();
  Redraw();
}

void TPictureDlgClient::ToggleFrameRateFile() {
  // A running timer keeps the period it was started with; the new setting counts from the next
  // start.
  StopPlayback();
  m_nFrameRateFile = m_nFrameRateFile ? 0 : 1;
}

void TPictureDlgClient::CopyToClipboard() {
  StopPlayback();
  if (!m_pPictures) return;
  m_nCurrent = long(m_pPictures->ValidAtOrAfter(m_nCurrent < 0 ? 0 : m_nCurrent));
  ShowCurrent(true);
}

// ---- playback ----

void TPictureDlgClient::StartPlayback(int direction) {
  // Ending a running playback first keeps it to one timer and lets a new direction or interval
  // take effect.
  StopPlayback();
  if (!m_pPictures || !IsWindow()) return;
  m_nPlayDirection = direction;
  const UINT interval = m_nFrameRateFile ? kFixedInterval : m_nDataInterval;
  // The callback is a plain function, so the window handle travels as its user value. If no timer
  // can be made the id is 0, which reads as not playing.
  m_nTimerId = timeSetEvent(interval, 1, PlaybackTick, reinterpret_cast<DWORD_PTR>(HWindow),
                            TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

void TPictureDlgClient::StopPlayback() {
  if (!m_nTimerId) return;
  // One kill is enough: a tick already posted carries the old id and is ignored.
  timeKillEvent(m_nTimerId);
  m_nTimerId = 0;
}

LRESULT TPictureDlgClient::EvPlaybackStep(WPARAM timerId, LPARAM) {
  if (!m_nTimerId || timerId != m_nTimerId) return 0;
  if (m_nPlayDirection > 0)
    StepForward();
  else if (m_nPlayDirection < 0)
    StepBackward();
  return 0;
}

void TPictureDlgClient::StepForward() {
  if (!m_pPictures) return;
  bool stopped = false;
  // At the last valid picture playback ends, but that picture is still shown once more.
  if (m_nCurrent >= long(m_pPictures->LastValid())) {
    StopPlayback();
    stopped = true;
  } else {
    m_nCurrent = long(m_pPictures->NextValid(m_nCurrent < 0 ? 0 : m_nCurrent));
  }
  ShowCurrent();
  // ShowCurrent draws no bar if the bytes cannot be read or another drawing is running; this call
  // does so even then.
  if (stopped) DrawScaleBar();
}

void TPictureDlgClient::StepBackward() {
  if (!m_pPictures) return;
  bool stopped = false;
  if (m_nCurrent < 1) {
    StopPlayback();
    stopped = true;
  } else {
    m_nCurrent = long(m_pPictures->PrevValid(m_nCurrent));
  }
  ShowCurrent();
  if (stopped) DrawScaleBar();
}

// ---- painting and measuring ----

void TPictureDlgClient::EvPaint() {
  // The default handling must come first: it validates the update region, without which Windows
  // would keep sending WM_PAINT, and Redraw then draws over its result.
  DefaultProcessing();
  Redraw();
}

void TPictureDlgClient::EvSize(uint sizeType, const TSize& size) {
  DefaultProcessing();
  Redraw();
}

void TPictureDlgClient::EvLButtonDown(uint, const TPoint& point) {
  if (m_nDrawMode != kDrawActualSize && m_nDrawMode != kDrawCentred) return;
  m_bMeasuring = true;
  m_MeasureStart = point;
  // With the capture the drag goes on outside the window. ShowCursor keeps a count, so the hiding
  // below is paired with the showing in EvLButtonUp.
  m_hPreviousCapture = ::SetCapture(HWindow);
  ::ShowCursor(FALSE);
}

void TPictureDlgClient::EvMouseMove(uint, const TPoint& point) {
  if (!m_bMeasuring || !m_pPictures || m_nCurrent < 0 || m_nCurrent >= EntryCount()) return;
  // Drawing the picture again wipes the line and text left by the previous mouse position.
  Redraw();
  const t_picture& r = m_pPictures->Record(m_nCurrent);
  const TRect area = PictureArea();
  HDC dc = ::GetDC(HWindow);
  HRGN clip = CreateRectRgn(area.left, area.top, area.right, area.bottom);
  // The DC takes a copy of the region, so clip still has to be deleted at the end.
  SelectClipRgn(dc, clip);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x80, 0xC0, 0xFF));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, m_MeasureStart.x, m_MeasureStart.y, nullptr);
  LineTo(dc, point.x, point.y);
  double dx = std::abs(point.x - m_MeasureStart.x), dy = std::abs(point.y - m_MeasureStart.y);
  char text[64];
  // Each axis is scaled by its own pixel size: 30 by 40 pixels of 0.5 um become 15 and 20 um,
  // shown as 25.00. Without pixel sizes the distance is given in pixels.
  if (r.pixelWidth > 0 && r.pixelHeight > 0) {
    dx *= r.pixelWidth * 1000000.0;
    dy *= r.pixelHeight * 1000000.0;
    std::snprintf(text, sizeof text, "%.2f \xB5m", std::sqrt(dx * dx + dy * dy));
  } else {
    std::snprintf(text, sizeof text, "%.1f", std::sqrt(dx * dx + dy * dy));
  }
  // Puts the text on the side of the pointer that faces away from the starting point, so it does
  // not cover the line.
  UINT align = (point.y < m_MeasureStart.y ? TA_BOTTOM : TA_TOP) |
               (point.x < m_MeasureStart.x ? TA_RIGHT : TA_LEFT);
  SetTextAlign(dc, align);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, point.x, point.y, text, int(strlen(text)));
  if (m_pStatus) m_pStatus->SetText(text);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  ::ReleaseDC(HWindow, dc);
}

void TPictureDlgClient::EvLButtonUp(uint, const TPoint&) {
  if (m_bMeasuring) {
    m_bMeasuring = false;
    if (m_hPreviousCapture)
      ::SetCapture(m_hPreviousCapture);
    else
      ::ReleaseCapture();
    ::ShowCursor(TRUE);
  }
  // Wipes the measuring line and puts the number and time back into the status text, which held
  // the distance.
  Redraw();
}

// ---- time lookup and deletion ----

bool TPictureDlgClient::ShowPictureAtTime(float time, uint16_t measApp) {
  // A lookup that arrives while the Redraw below is still running is refused.
  if (m_bTimeLookupBusy) return false;
  m_bTimeLookupBusy = true;
  bool found = false;
  if (m_nMeasApp && measApp && Norax(0)->IsEqual(measApp, m_nMeasApp) && m_pPictures && m_pTimes) {
    const long n = long(m_pTimes->GetEntryCount());
    for (long k = 0; k < n; ++k) {
      const float t = float(m_pTimes->GetEntryValue(k));
      if (!m_pPictures->IsValid(k) || IsNoValue(t)) continue;
      // Takes the first entry at or after the wanted time, which relies on rising times: with 1.0,
      // 2.0 and 3.0, a request for 1.5 picks 2.0, and so does 2.00005 through the tolerance.
      // Behind the last time nothing changes and the result is false.
      if (std::fabs(t - time) < 0.0001f || t >= time) {
        m_nCurrent = long(m_pPictures->ValidAtOrAfter(k));
        Redraw();
        found = true;
        break;
      }
    }
  }
  m_bTimeLookupBusy = false;
  return found;
}

// Needs a user level above 100, the right's bit and an unsigned file, all three; otherwise a box
// names the refusal, with an extra line if the signature is a reason.
bool TPictureDlgClient::MayDelete() {
  const bool signedFile = (Norax(0)->GetSecurityStatus(m_nMeasApp) & 1) != 0;
  if (UserLevel > 100 && (RightsTable & 0x00100000u) && !signedFile) return true;
  std::string text;
  if (signedFile) text += std::string(LangGetText("Signed file", 1)) + "!\n";
  text += LangGetText("Delete", 1);
  // The view runs on the worker: a modal box here would stop every other view.
  ShowLibraryMessageBox(text.c_str(), LangGetText("Access denied", 1),
                        MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
  return false;
}

void TPictureDlgClient::DeleteCurrent() {
  if (!m_pTimes || !m_pPictures || m_nCurrent < 0) return;
  // The entry is handed on by its time, because the index counts through the whole block while
  // deletion works segment by segment. An entry without a time cannot be deleted.
  const float t = float(m_pTimes->GetEntryValue(m_nCurrent));
  if (IsNoValue(t)) return;
  if (!MayDelete()) return;
  DeletePictureAtTime(t);
}

// Overwrites the picture value with the no-value mark and leaves the entry and its time in place,
// so the positions of the other pictures do not shift.
bool TPictureDlgClient::DeletePictureAtTime(float time) {
  ZoNoraxMan* norax = Norax(0);
  const uint16_t timeChannel = norax->OpenChannel(m_nMeasApp, TimeChannel());
  if (!timeChannel) return false;
  bool found = false;
  const long segments = norax->GetSegmentCount(m_nMeasApp);
  for (long s = 0; s < segments && !found; ++s) {
    const uint16_t segment = norax->OpenSegment(m_nMeasApp, s);
    if (!segment) continue;
    const long n = norax->GetDataCount(m_nMeasApp, timeChannel, segment);
    for (long k = 0; k < n; ++k) {
      const double v = norax->GetValue(m_nMeasApp, timeChannel, segment, k);
      const float vf = float(v);
      // The mark for no value may be there in its double or its float form, so both are tested.
      if (ZoIsNoValueDouble(&v) || ZoIsNoValueFloat(&vf)) continue;
      // The wanted time has been through a float and seldom equals the stored double: 0.1 comes
      // back as about 0.1000000015.
      if (std::fabs(v - time) >= 0.0001) continue;
      if (uint16_t pictures = norax->OpenChannel(m_nMeasApp, PictureChannel())) {
        if (norax->LockDataBlock(m_nMeasApp, pictures, segment)) {
          const double mark = ZoNoValueDouble();
          norax->SetValue(m_nMeasApp, pictures, segment, k, &mark);
          norax->UnlockDataBlock(m_nMeasApp, pictures, segment);
          norax->SetDirtyFlag(m_nMeasApp, 1, 1);
          norax->SetModified(m_nMeasApp);
        }
        norax->CloseChannel(m_nMeasApp, pictures);
      }
      found = true;
      break;
    }
    norax->CloseSegment(m_nMeasApp, segment);
  }
  norax->CloseChannel(m_nMeasApp, timeChannel);
  if (found) {
    // The blocks still hold the state before the deletion. The reload keeps the index, from which
    // ShowNext moves on.
    Reload();
    ShowNext();
  }
  return found;
}
