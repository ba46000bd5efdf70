/*
 * Moves byte vectors to and from real files and builds filled curve, graph, table and statistics
 * descriptors for the descriptor tests. The saving and restoring templates in the header go
 * through the path and byte functions here, so a descriptor becomes bytes, or bytes a descriptor,
 * by way of a scratch file. The builders return by value and use fixed numbers, and the graph
 * builder takes its two curves from the curve builder with seeds 0 and 1.
 */
#include "TestSupport.h"

#include <fstream>
#include <iterator>

namespace dtest {

std::string scratch(const std::string& name) {
  // Asked for once, at the first call, and kept for the whole process; a name therefore gives the
  // same path every time, and a second write to it replaces the first.
  static const std::string folder = testing_paths::scratchFolder("descriptors");
  return folder + "\\" + name;
}

std::string fixture(const std::string& name) {
  return testing_paths::sourcePath("vis/core/descriptors/tests/fixtures/" + name);
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Binary mode keeps a 0x0A byte from growing into CR LF. The stream closes on return, so the
  // file can be opened again at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just like a file of zero bytes.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

k_Curve richCurve(int seed) {
  k_Curve c;
  c.m_nCurveTag = 0x100u + seed;
  c.SetAxisNumber(1, 1);
  // Runs through 1 to 4 as the seed grows: seed 0 gives 1, seed 3 gives 4, seed 4 gives 1 again.
  c.SetAxisNumber(2, 1 + seed % 4);
  c.m_Style = t_linedef{0x112233 + seed, 0x445566, 3, 7, 2, 4, 2, 0};
  c.m_Filter.SetMode(ZoFilterLog, 5, 0);
  c.SetQuantity(1, 12, 3, 0x301);
  c.SetQuantity(2, 40 + seed, 1, 0x302);
  c.m_XChannel.m_Name = "time";
  c.m_YChannel.m_nIndex = 2;
  c.m_YChannel.m_nQualifier = 9;
  c.m_YChannel.m_nSecond = 77;
  c.m_Range.SetStart(2, 10);
  c.m_Range.LeaveOut(5);
  c.m_Range.LeaveOut(1000);
  c.SetSegment(static_cast<std::uint16_t>(3 + seed));
  c.m_nSegment2 = 9;
  c.m_dwFileMask = 0x0000000Fu;
  for (int f = 0; f < kFileDefCount; ++f) {
    k_FileDef& d = c.m_FileDefs[f];
    // Makes the positions tell apart: position 2 gets colour 0x20202 and value 2.
    d.m_Style.m_Color1 = f * 0x10101;
    d.m_nFileValue1 = static_cast<std::uint16_t>(f);
  }
  c.m_FileDefs[1].m_bUsed = false;
  c.m_FileDefs[1].m_Filter.SetMode(ZoFilterGrad, 20, 0);
  c.m_FileDefs[1].m_Range.LeaveOut(0);
  k_SegFilter s;
  s.m_nSegment = 4;
  s.m_Filter.SetMode(ZoFilterLin, 3, 1);
  c.m_FileDefs[2].m_SegFilters.insert(s);
  s.m_nSegment = 6;
  c.m_FileDefs[2].m_SegFilters.insert(s);
  return c;
}

k_ZoGraphBeschFlop richGraph() {
  k_ZoGraphBeschFlop g(nullptr);
  // The hex escape stops at the t, which is no hex digit, so the title holds the single byte E4 as
  // well as quotation marks.
  g.SetGraphTitle("Viskosit\xE4t \"A\"");
  g.SetNumberOfAxis(1, 1);
  g.SetNumberOfAxis(2, 2);
  g.SetNumberOfCurves(2);
  g.DefaultGrafColor(1);
  g.DefaultAxisColor(0);
  g.DefaultLegend(3);
  g.DefaultGrid(1);
  g.DefaultCurve(4);
  g.SetGrafColor(0x123456);
  g.SetGrafWinColor(0x654321);
  // The X axis range test relies on the 5 here: it asks for quantity 5 and expects 6 to be
  // refused.
  g.SetAxis(1, 0, 5, 0, 3, 0, 0.5, 99.5, 0xFF, true);
  g.SetAxis(1, 1, 6, 1, 1, 3, 1e-3, 1e3, 0xFF00, false);
  g.SetAxis(2, 0, 7, 1, 0, 1, 2.0, 20.0, 0xFF0000, true);
  g.SetAxis(2, 3, 8, 0, 1, 0, -5.0, 5.0, 0x808080, false);
  g.m_XAxis[0].m_Spare = 3.25;
  g.m_YAxis[1].m_bShortTitle = 1;
  g.m_bConnectLeft = 1;
  g.m_bConnectRight = 0;
  g.SetLegend(2, false, 1.5, 2.5, 0.3f, 0.4f, 7, 0xAA, 3, 0xBBCCDD, 18, true);
  g.SetGrid(1, 2, 0x111111, 0x222222, 3, true, false);
  g.m_nTextFontSize = 30;
  g.m_bShowLegend = false;
  g.m_nTextScaleMode = 10;
  g.m_bAuxFlag = false;
  g.m_nAuxValue1 = -7;
  g.m_nAuxValue2 = 123456;
  g.SetPlotArea(0.1f, 0.2f, 0.3f, 0.25f);
  g.InsertCurve(richCurve(0));
  g.InsertCurve(richCurve(1));
  k_Marker m;
  m.m_nIntA = -2;
  m.m_dValueA = 1.25;
  // This and the 70000 below do not fit 16 bits; 70000 cut to 16 bits would come back as 4464.
  m.m_nIntE = -70000;
  g.m_Markers.insert(m);
  k_Band b;
  b.m_nIntC = 70000;
  b.m_nShortC = -3;
  b.m_dValueB = -8.5;
  g.m_Bands.insert(b);
  g.m_Freehands.insert(k_Freehand());
  g.m_Freehands.insert(k_Freehand());
  k_TextDef t;
  t.m_Text = "Title";
  t.m_FontName = "Arial";
  t.m_X = 0.5f;
  t.m_Y = 0.02f;
  t.m_nFontSize = 12;
  t.m_nFontStyle = 5;
  t.m_TextColor = 0xFF;
  g.m_Texts.insert(t);
  // Font, position and colour stay as set for the first text.
  t.m_Text = "free";
  t.m_nTextMode = 1;
  t.m_nTextValue2 = 17;
  g.m_Texts.insert(t);
  return g;
}

k_ZoTabBeschFlop richTable() {
  k_ZoTabBeschFlop t(nullptr);
  t.DataPointColumn(true);
  t.m_nTabOption = 3;
  t.DefaultBkColorTab(1);
  t.DefaultBkColorTabFix(-1);
  t.DefaultColorText(2);
  t.TabColor(0xF0F0F0);
  t.TabFixColor(0xC0C0C0);
  t.TextColor(0x0000FF);
  k_Column c;
  c.SetQuantity(12, 2, 0x400);
  c.SetStyle(0x10, 4, 5, 0);
  c.m_Channel.m_Name = "eta";
  c.m_Range.LeaveOut(3);
  c.m_nColValue2 = 120;
  t.InsertColumn(c);
  c.SetQuantity(13, 0, 0x401);
  c.m_Filter.SetMode(ZoFilterLin, 4, 1);
  t.InsertColumn(c);
  t.SetNumberOfColums(2);
  t.m_FileDefs[0].m_Style.m_Color2 = 0x00FF00;
  t.m_FileDefs[5].m_bUsed = false;
  k_SegFilter s;
  s.m_nSegment = 2;
  t.m_FileDefs[5].m_SegFilters.insert(s);
  return t;
}

k_ZoStatViewBeschFlop richStat() {
  k_ZoStatViewBeschFlop s(nullptr);
  s.m_nStatValue = 42;
  for (int i = 0; i < k_ZoStatViewBeschFlop::ColorCount; ++i)
    s.m_Colors[i] = 0x010000 * (i + 1) + i;
  for (int i = 0; i < k_ZoStatViewBeschFlop::ColumnCount; ++i) {
    t_StatViewColum& c = s.m_StatColumns[i];
    c.m_nColValue = i * 3 - 5;
    c.m_nColFlag = static_cast<std::uint16_t>(i % 2);
    c.m_Channel.m_nIndex = static_cast<std::int16_t>(i);
    c.m_Channel.m_nQuantity = static_cast<std::uint16_t>(100 + i);
    c.m_Channel.m_nSubQuantity = 1;
    c.m_Channel.m_nQualifier = 2;
    c.m_Channel.m_nClass = 0x500u + i;
  }
  s.m_nOption1 = 0;
  s.m_nOption3 = 7;
  return s;
}

}  // namespace dtest
