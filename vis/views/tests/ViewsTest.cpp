// The multi and information views driven as a host drives them: made with
// VisCreate, fed through VisSetValue, placed with VisSetWndDim, closed with
// VisClose; what they show is read back from their windows, their printout
// and their clipboard picture.
#include "ViewTable.h"
#include "VisExports.h"
#include "TemporaryViews.h"
#include "VisInfo.h"
#include "VisGrafik2.h"
#include "VisMulti.h"
#include "VisStatistic.h"

#include <norax/ZoNoraxMan.h>
#include "LibrarySettings.h"

#include <owl/clipboard.h>
#include <owl/dc.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kMulti = 4, kInfo = 8, kStatistic = 64;

template <typename F>
void withInfo(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisInfo*>(access.View());
  ASSERT_NE(view, nullptr);
  f(*view);
}

HWND infoWindow(uint16_t h) {
  HWND window = nullptr;
  withInfo(h, [&](k_VisInfo& v) { window = v.Frame() ? v.Frame()->HWindow : nullptr; });
  return window;
}

std::string infoText(uint16_t h) {
  std::string text;
  withInfo(h, [&](k_VisInfo& v) { text = v.Frame()->Text(); });
  return text;
}

void addText(uint16_t h, const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  VisSetValue(h, 1100, copy.data(), uint32_t(text.size()), true);
}

uint16_t openInfo(uint16_t related = 0) {
  uint16_t h = VisCreate(kInfo, nullptr, 0, related, "info", false);
  EXPECT_NE(h, 0);
  EXPECT_TRUE(VisRun(h, related != 0, false));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return infoWindow(h) != nullptr; }));
  return h;
}

// Every text drawn into an enhanced metafile, in order.
std::vector<std::string> emfTexts(HENHMETAFILE emf) {
  std::vector<std::string> texts;
  EnumEnhMetaFile(
      nullptr, emf,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM user) -> int {
        auto* out = reinterpret_cast<std::vector<std::string>*>(user);
        if (record->iType == EMR_EXTTEXTOUTW || record->iType == EMR_EXTTEXTOUTA) {
          auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
          const char* base = reinterpret_cast<const char*>(record) + r->emrtext.offString;
          std::string s;
          for (DWORD i = 0; i < r->emrtext.nChars; ++i)
            s += record->iType == EMR_EXTTEXTOUTW ? char(reinterpret_cast<const WCHAR*>(base)[i])
                                                  : base[i];
          out->push_back(s);
        }
        return 1;
      },
      &texts, nullptr);
  return texts;
}

// Every text of a Windows metafile (TEXTOUT and EXTTEXTOUT records), in order.
std::vector<std::string> metafileTexts(HMETAFILE mf) {
  std::vector<uint8_t> bits(GetMetaFileBitsEx(mf, 0, nullptr));
  GetMetaFileBitsEx(mf, UINT(bits.size()), bits.data());
  std::vector<std::string> texts;
  size_t at = sizeof(METAHEADER);
  while (at + 6 <= bits.size()) {
    uint32_t words;
    uint16_t function;
    std::memcpy(&words, &bits[at], 4);
    std::memcpy(&function, &bits[at + 4], 2);
    if (words < 3 || at + words * 2 > bits.size()) break;
    const uint8_t* p = &bits[at + 6];
    uint16_t count;
    if (function == META_TEXTOUT) {
      std::memcpy(&count, p, 2);
      texts.emplace_back(reinterpret_cast<const char*>(p + 2), count);
    } else if (function == META_EXTTEXTOUT) {
      uint16_t options;
      std::memcpy(&count, p + 4, 2);
      std::memcpy(&options, p + 6, 2);
      size_t offset = 8 + ((options & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
      texts.emplace_back(reinterpret_cast<const char*>(p + offset), count);
    }
    at += words * 2;
  }
  return texts;
}

std::string longLine() {
  std::string line;
  for (int i = 0; i < 300; ++i) line += char('a' + i % 26);
  return line;
}

TEST(InfoView, AppendsClearsAndKeepsOrderPastSixtyThousandCharacters) {
  uint16_t h = openInfo();
  addText(h, "abc");
  addText(h, "def");
  EXPECT_EQ(infoText(h), "abcdef");
  VisSetValue(h, 1100, nullptr, 0, true);
  EXPECT_EQ(infoText(h), "abcdef");
  VisSetValue(h, 1101, nullptr, 0, true);
  EXPECT_EQ(infoText(h), "");

  std::string expected;
  for (int block = 0; block < 70; ++block) {
    char head[16];
    std::snprintf(head, sizeof head, "[%02d]", block);
    std::string text = head + std::string(994, char('A' + block % 26)) + "\r\n";
    expected += text;
    addText(h, text);
  }
  EXPECT_EQ(infoText(h), expected);
  EXPECT_TRUE(VisClose(h));
}

TEST(InfoView, LongLineReachesPrintoutAndClipboardWhole) {
  uint16_t h = openInfo();
  addText(h, "first\r\n" + longLine() + "\r\nlast");
  HDC screen = GetDC(nullptr);
  HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, "info print");
  ReleaseDC(nullptr, screen);
  withInfo(h, [&](k_VisInfo& v) {
    TDC tdc(dc);
    ASSERT_TRUE(v.Frame()->HasPage(tdc, 1));
    TRect rect(0, 0, 2000, 3000);
    v.Frame()->PrintPage(tdc, 1, rect);
    EXPECT_EQ(rect.left, 115);
    EXPECT_FALSE(v.Frame()->HasPage(tdc, 2));
  });
  HENHMETAFILE printed = CloseEnhMetaFile(dc);
  std::vector<std::string> texts = emfTexts(printed);
  DeleteEnhMetaFile(printed);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_NE(texts[0].find("Zolan Tarvel"), std::string::npos);
  std::string body;
  for (size_t i = 1; i < texts.size(); ++i) body += texts[i];
  EXPECT_EQ(body, "first" + longLine() + "last");

  // The clipboard picture holds the same lines.
  std::string all;
  withInfo(h, [&](k_VisInfo& v) {
    TClipboard clipboard(nullptr);
    ASSERT_TRUE(clipboard.IsOpen());
    EXPECT_TRUE(v.CopyToClipboard(clipboard));
    auto* pict = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
    for (const std::string& t : metafileTexts(pict->hMF)) all += t;
    GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
  });
  EXPECT_EQ(all, "first" + longLine() + "last");
  EXPECT_TRUE(VisClose(h));
}

template <typename F>
void withStatistic(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisStatistic*>(access.View());
  ASSERT_NE(view, nullptr);
  f(*view);
}

TEST(StatisticView, TableOfTheAddOnPrintsAndRightsGateThePopup) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("statistics view");
  ZoChannelId torque(7, 0), speed(9, 0);
  uint16_t c1 = norax.AddChannel(app, torque), c2 = norax.AddChannel(app, speed);
  const std::vector<float> values = {2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f};
  const std::vector<float> other = {1.0f, 100.0f};
  norax.AddSegment(app, 0);
  norax.AppendValues(app, c1, 0, values.data(), long(values.size()));
  norax.AppendValues(app, c2, 0, other.data(), long(other.size()));

  uint16_t h = VisCreate(kStatistic, &app, 1, 0, "statistics", false);
  ASSERT_NE(h, 0);
  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = torque;
  ASSERT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  bool ready = testing_ui::waitUntil([&] {
    int32_t rows = 0;
    char** table = nullptr;
    bool ok = VisGetASCIITable(h, &rows, &table) && rows == 2;
    if (table) VisClearASCIITable(rows, table);
    return ok;
  });
  ASSERT_TRUE(ready);

  int32_t rows = 0;
  char** table = nullptr;
  ASSERT_TRUE(VisGetASCIITable(h, &rows, &table));
  ASSERT_EQ(rows, 2);
  // Independently: mean 5, sample deviation sqrt(32 / 7).
  std::string row = table[1];
  std::vector<std::string> cells;
  for (size_t start = 0, at;; start = at + 1) {
    at = row.find('@', start);
    cells.push_back(row.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
  }
  ASSERT_EQ(cells.size(), 9u) << row;
  EXPECT_EQ(cells[2], "s");
  EXPECT_EQ(cells[4], "8");
  EXPECT_NEAR(std::stod(cells[5]), 5.0, 1e-6);
  EXPECT_NEAR(std::stod(cells[6]), std::sqrt(32.0 / 7.0), 1e-5);
  EXPECT_NEAR(std::stod(cells[7]), 2.0, 1e-6);
  EXPECT_NEAR(std::stod(cells[8]), 9.0, 1e-6);
  std::vector<std::string> expected(table, table + rows);
  VisClearASCIITable(rows, table);

  // The printout holds the table below its header.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, "statistics print");
  ReleaseDC(nullptr, screen);
  withStatistic(h, [&](k_VisStatistic& v) {
    TDC tdc(dc);
    ASSERT_TRUE(v.Frame()->HasPage(tdc, 1));
    TRect rect(0, 0, 2000, 3000);
    v.Frame()->PrintPage(tdc, 1, rect);
    EXPECT_FALSE(v.Frame()->HasPage(tdc, 2));
  });
  std::vector<std::string> printed = emfTexts(CloseEnhMetaFile(dc));
  std::string all;
  for (const std::string& t : printed) all += t + "|";
  for (std::string line : expected)
    for (size_t at; (at = line.find('@')) != std::string::npos;) {
      EXPECT_NE(all.find(line.substr(0, at)), std::string::npos)
          << line.substr(0, at) << " in " << all;
      line = line.substr(at + 1);
    }

  // Rights gate the popup entries.
  const struct {
    uint32_t rights;
    bool load, save, layout;
  } cases[] = {{0x0001, false, false, true}, {0x5000, true, true, false}, {0, false, false, false}};
  for (const auto& c : cases) {
    uint32_t rights = c.rights;
    VisSetValue(0, 1252, &rights, 4, true);
    withStatistic(h, [&](k_VisStatistic& v) {
      HMENU menu = v.Frame()->BuildContextMenu();
      auto enabled = [&](UINT id) { return !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED); };
      EXPECT_EQ(enabled(0x7D01), c.load) << c.rights;
      EXPECT_EQ(enabled(0x7D02), c.save) << c.rights;
      EXPECT_EQ(enabled(0x7D03), c.layout) << c.rights;
      DestroyMenu(menu);
    });
  }
  EXPECT_TRUE(VisClose(h));
}

// A pixel of the second graph's add-on window, read once it has painted.
COLORREF grafik2Pixel(uint16_t h, int x, int y) {
  HWND window = nullptr;
  {
    ViewAccess access(h);
    auto* view = dynamic_cast<k_VisGrafik2*>(access.View());
    if (view && view->Frame()) window = view->Frame()->DialogWindow();
  }
  if (!window) return CLR_INVALID;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

TEST(Grafik2View, ValueCodesFeedTheGraphAndShortValuesAreRefused) {
  uint16_t h = VisCreate(128, nullptr, 0, 0, "second graph", false);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(VisRun(h, true, false));
  HWND dialog = nullptr;
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    ViewAccess access(h);
    auto* view = dynamic_cast<k_VisGrafik2*>(access.View());
    dialog = view && view->Frame() ? view->Frame()->DialogWindow() : nullptr;
    return dialog && IsWindowVisible(dialog);
  }));
  RECT client;
  GetClientRect(dialog, &client);
  const int midX = client.right / 2, bottom = client.bottom - 10;
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);

  // A line along the bottom from (0, 0) to (10, 0), then up to (10, 5).
  struct {
    int32_t count;
    float xy[6];
  } record{3, {0, 0, 10, 0, 10, 5}};
  const struct {
    uint16_t code;
    uint32_t size;
    COLORREF expected;  // at the middle of the bottom line afterwards
  } cases[] = {
      {1464, 4, white},              // count without its points: refused
      {1464, 4 + 8 * 2, white},      // fewer points than the count: refused
      {1460, 2, white},              // short graph type: refused
      {1470, 0, white},              // no axis value: refused
      {1471, 0, white},              // no axis byte: refused
      {1465, sizeof record, white},  // no such command
      {1464, sizeof record, red},
      {1461, 0, white},
      {1462, sizeof record, red},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> value(c.size + 1);
    std::memcpy(value.data(), &record, std::min<size_t>(c.size, sizeof record));
    VisSetValue(h, c.code, c.size ? value.data() : nullptr, c.size, true);
    EXPECT_TRUE(testing_ui::waitUntil([&] { return grafik2Pixel(h, midX, bottom) == c.expected; }))
        << "code " << c.code << " size " << c.size;
  }
  EXPECT_EQ(grafik2Pixel(h, client.right - 10, client.bottom / 2), red);
  EXPECT_EQ(grafik2Pixel(h, midX, client.bottom / 2), white);
  EXPECT_TRUE(VisClose(h));
}

TEST(TemporaryViews, StatisticTableOfANewViewLeavesTheDescriptorAlone) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("temporary statistics");
  ZoChannelId torque(7, 0);
  uint16_t channel = norax.AddChannel(app, torque);
  const std::vector<float> values = {1, 2, 3, 4};
  norax.AddSegment(app, 0);
  norax.AppendValues(app, channel, 0, values.data(), long(values.size()));

  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = torque;
  descriptor.m_Colors[3] = 0x123456;
  int32_t rows = 0;
  char** lines = nullptr;
  ASSERT_TRUE(VisGetASCIIFromNewStatistic(&app, 1, &descriptor, &rows, &lines));
  ASSERT_EQ(rows, 2);
  EXPECT_NE(std::string(lines[1]).find("@1@4@2.5@"), std::string::npos) << lines[1];
  VisClearASCIITable(rows, lines);
  EXPECT_EQ(descriptor.m_Colors[3], 0x123456);
  EXPECT_EQ(descriptor.m_StatColumns[0].m_Channel, torque);
  norax.CloseMeasApp(app);
}

TEST(TemporaryViews, ShortcutOnDesktopAndMetafilePicturesHeldUntilDeleted) {
  char desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, TRUE));
  std::string link = std::string(desktop) + "\\views test link.lnk";
  DeleteFileA(link.c_str());
  EXPECT_FALSE(Vis_OWLShortcutOnDesktop(nullptr, "C:\\windows\\notepad.exe"));
  ASSERT_TRUE(Vis_OWLShortcutOnDesktop("views test link", "C:\\windows\\notepad.exe"));
  EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(link.c_str());

  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string path = std::string(folder) + "views_test.wmf";
  HDC dc = CreateMetaFileA(path.c_str());
  Rectangle(dc, 0, 0, 50, 50);
  DeleteMetaFile(CloseMetaFile(dc));

  EXPECT_EQ(Vis_OWLGetMetaHandle("C:\\no\\such.wmf"), nullptr);
  HMETAFILE first = Vis_OWLGetMetaHandle(path.c_str());
  HMETAFILE second = Vis_OWLGetMetaHandle(path.c_str());
  ASSERT_TRUE(first && second);
  // The first picture stays usable after the second was asked for.
  EXPECT_GT(GetMetaFileBitsEx(first, 0, nullptr), 0u);
  Vis_OWLDeleteMetaPtr();
  EXPECT_EQ(GetMetaFileBitsEx(first, 0, nullptr), 0u);
  EXPECT_EQ(GetMetaFileBitsEx(second, 0, nullptr), 0u);
  Vis_OWLDeleteMetaPtr();  // an empty slot does nothing
  EXPECT_FALSE(VISDeleteMetaFilePict(nullptr));
  DeleteFileA(path.c_str());
}

RECT childRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(MultiView, FourViewsFollowItsSizeAndCloseWithIt) {
  uint16_t multi = VisCreate(kMulti, nullptr, 0, 0, "", false);
  ASSERT_NE(multi, 0);
  ASSERT_TRUE(VisRun(multi, true, false));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return VisGetWndPtr(multi) != nullptr; }));
  HWND frame = VisGetWndPtr(multi);
  std::vector<uint16_t> views;
  const int quarters[4][4] = {
      {0, 0, 500, 500}, {500, 0, 1000, 500}, {0, 500, 500, 1000}, {500, 500, 1000, 1000}};
  for (const auto& q : quarters) {
    uint16_t h = openInfo(multi);
    views.push_back(h);
    EXPECT_TRUE(VisSetWndDim(h, q[0], q[1], q[2], q[3]));
  }
  for (uint16_t h : views) EXPECT_EQ(GetParent(infoWindow(h)), frame);

  SetWindowPos(frame, nullptr, 0, 0, 600, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(frame, &client);
  auto placed = [&] {
    for (size_t i = 0; i < views.size(); ++i) {
      RECT r = childRect(infoWindow(views[i]));
      if (r.left != int(client.right * 0.001 * quarters[i][0]) ||
          r.top != int(client.bottom * 0.001 * quarters[i][1]) ||
          r.right != int(client.right * 0.001 * quarters[i][2]) ||
          r.bottom != int(client.bottom * 0.001 * quarters[i][3]))
        return false;
    }
    return true;
  };
  EXPECT_TRUE(testing_ui::waitUntil(placed));

  // Closed first, the multi view takes the windows inside it along.
  std::vector<HWND> windows;
  for (uint16_t h : views) windows.push_back(infoWindow(h));
  EXPECT_TRUE(VisClose(multi));
  EXPECT_FALSE(IsWindow(frame));
  for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
  for (uint16_t h : views) {
    EXPECT_EQ(infoWindow(h), nullptr);
    VisSetValue(h, 1100, nullptr, 0, true);
    EXPECT_TRUE(VisClose(h));
  }
}

}  // namespace
