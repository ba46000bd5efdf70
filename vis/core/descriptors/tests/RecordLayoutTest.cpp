// Stored layouts: the newest records byte for byte against hand-built bytes
// and checked-in fixtures; every older layout read into the expected object.
#include <gtest/gtest.h>
#include <windows.h>

#include "TestSupport.h"

using dtest::fixture;
using dtest::restore;
using dtest::saved;
using testing_golden::matchesFixture;
using testing_golden::sameBytes;

// Each descriptor is checked two ways: against the hand-built layout, and against a fixture on
// disk, which still fails if the builder and the writer are changed alike.
TEST(NewestLayout, GraphTableAndStatisticsRecordsMatchHandBuiltBytesAndFixtures) {
  const k_ZoGraphBeschFlop graph = dtest::richGraph();
  const auto graphBytes = saved(graph);
  EXPECT_TRUE(sameBytes(graphRecord(graph, 111).v, graphBytes));
  EXPECT_TRUE(matchesFixture(graphBytes, fixture("graph_v111.gds")));
  // The saved record, which opens with a two-byte class id, is two bytes longer than
  // CurrentDataSize reports. The table and statistics checks below rely on the same difference.
  EXPECT_EQ(graph.CurrentDataSize() + 2, graphBytes.size());

  const k_ZoTabBeschFlop table = dtest::richTable();
  const auto tableBytes = saved(table);
  EXPECT_TRUE(sameBytes(tableRecord(table, 111).v, tableBytes));
  EXPECT_TRUE(matchesFixture(tableBytes, fixture("table_v111.tds")));
  EXPECT_EQ(table.CurrentDataSize() + 2, tableBytes.size());

  const k_ZoStatViewBeschFlop stat = dtest::richStat();
  const auto statBytes = saved(stat);
  EXPECT_TRUE(sameBytes(statRecord(stat, 111).v, statBytes));
  EXPECT_TRUE(matchesFixture(statBytes, fixture("stat_v111.sds")));
  EXPECT_EQ(stat.CurrentDataSize() + 2, statBytes.size());
}

TEST(NewestLayout, ElementRecordsMatchHandBuiltBytesAndTheirStoreSizes) {
  const k_Curve curve = dtest::richCurve(3);
  k_Marker marker;
  marker.m_nIntE = -5;
  k_Band band;
  // 123456 does not fit in 16 bits, so writing this field in its old width would show up in the
  // bytes.
  band.m_nIntC = 123456;
  k_TextDef text;
  text.m_Text = "abc";
  text.m_FontName = "Courier New";
  text.m_nTextValue2 = -1;
  k_Column column = dtest::richTable().m_Columns[1];
  k_SegFilter seg;
  seg.m_nSegment = 12;
  // Refers into curve, so curve has to stay alive until the cases are built.
  const k_FileDef& def = curve.m_FileDefs[2];

  // The name serves both as the trace text and as the stem of the fixture file: "band_v1" is
  // compared with band_v1.bin.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> actual;
    std::vector<std::uint8_t> expected;
    RWspace storeSize;
  };
  const Case cases[] = {
      {"curve_v102", saved(curve), curveRecord(curve, 102).v, curve.binaryStoreSize()},
      {"marker_v1", saved(marker), markerRecord(marker, 1).v, marker.binaryStoreSize()},
      {"band_v1", saved(band), bandRecord(band, 1).v, band.binaryStoreSize()},
      {"textdef_v1", saved(text), textRecord(text).v, text.binaryStoreSize()},
      {"column_v102", saved(column), columnRecord(column, 102).v, column.binaryStoreSize()},
      {"segfilter", saved(seg), segFilterRecord(seg).v, seg.binaryStoreSize()},
      {"filedef_v3", saved(def), fileDefRecord(def, 3).v, def.binaryStoreSize()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBytes(c.expected, c.actual));
    EXPECT_TRUE(matchesFixture(c.actual, fixture(std::string(c.name) + ".bin")));
    EXPECT_EQ(c.storeSize, c.actual.size());  // the store size is what is written
  }
  // Even with three values a freehand saves nothing and reports size 0. A graph record therefore
  // holds just the number of freehands.
  k_Freehand freehand;
  freehand.m_XValues.Resize(3);
  EXPECT_TRUE(saved(freehand).empty());
  EXPECT_EQ(0u, freehand.binaryStoreSize());
}

// ---- graph descriptor, every older version

namespace {
// A graph whose values survive every layout: small colours, curves without
// the fields older curve records lack.
k_ZoGraphBeschFlop portableGraph() {
  k_ZoGraphBeschFlop g = dtest::richGraph();
  // Graph colours go through 16 bits before version 109. -1 keeps its sign there, and 0x7FFF is
  // the largest positive value that survives.
  g.SetGrafColor(-1);
  g.SetGrafWinColor(0x7FFF);
  g.DefaultAxisColor(-1);
  g.SetGrid(1, 4, -1, 0x1234, 2, false, true);
  for (t_AxisDef& a : g.m_XAxis) a.m_Color = -1;
  for (t_AxisDef& a : g.m_YAxis) a.m_Color = 0x7FF0;
  g.m_nLegendMode = -2;
  g.m_Markers[0].m_nIntE = -7;  // older marker and band records hold these as 16 bits
  g.m_Bands[0].m_nIntC = 7;
  // The curves from richGraph are replaced by a single one whose values an old curve record can
  // carry.
  g.m_Curves.clearAndDestroy();
  k_Curve c;
  c.m_nCurveTag = 7;
  c.SetAxisNumber(1, 1);
  c.SetAxisNumber(2, 3);
  c.SetQuantity(2, 30, 2, 0x333);
  c.m_YChannel.m_Name = "tau";
  // The second and fourth style values are nonzero because the curve reader raises zeros. The last
  // two are missing from curve records before 102, yet the reader must still end up with 1 and 1.
  c.m_Style = t_linedef{0x10, 0x20, 1, 4, 1, 2, 1, 1};
  // Colours in file definitions are 32 bits wide in every version, so this one need not be small.
  c.m_FileDefs[0].m_Style.m_Color1 = 0xABCDEF;
  // Index 3 is the last definition a version 0 curve stores; a change at index 4 or above would be
  // lost.
  c.m_FileDefs[3].m_nFileValue2 = 9;
  g.InsertCurve(c);
  // Puts a nonzero freehand count into the record with no bytes behind it, so the reader must
  // create the item from the count alone.
  g.m_Freehands.insert(k_Freehand());
  return g;
}

// A reader whose members all differ from the source, so "left as it was" shows.
k_ZoGraphBeschFlop readerGraph() {
  k_ZoGraphBeschFlop r(nullptr);
  r.SetLegend(0, true, 0, 0, 0.9f, 0.8f, 11, 0x99, 9, 0x77, 33, false);
  r.m_nTextScaleMode = 99;
  r.m_bAuxFlag = true;
  r.m_nAuxValue1 = 1;
  r.m_nAuxValue2 = 2;
  r.SetPlotArea(0.01f, 0.02f, 0.03f, 0.04f);
  r.m_bConnectLeft = 5;
  r.m_bConnectRight = 6;
  r.m_bLegendTransparent = true;
  r.m_nTextFontSize = 77;
  // False differs from both possible outcomes of an old read: versions up to 104 must leave it
  // false, 105 to 107 must turn it to true.
  for (t_AxisDef& a : r.m_XAxis) a.m_bShow = false, a.m_bShortTitle = 3;
  for (t_AxisDef& a : r.m_YAxis) a.m_bShow = false, a.m_bShortTitle = 3;
  k_TextDef t;
  t.m_Text = "reader's";
  r.m_Texts.insert(t);
  // The version line and the zoom range are not part of the record, so reading must leave these
  // settings alone.
  r.m_bShowVersionLine = false;
  r.SetZoomAxesRange(1, 0, 1.0f, 2.0f);
  return r;
}

// What a reader holds after reading src stored in version v.
k_ZoGraphBeschFlop expectedAfterRead(const k_ZoGraphBeschFlop& reader,
                                     const k_ZoGraphBeschFlop& src, int v) {
  // Works backwards: takes over everything from src, then puts back the reader's values for fields
  // that version v does not store. The second copy is needed because Copy overwrites the first.
  k_ZoGraphBeschFlop e(reader);
  const k_ZoGraphBeschFlop keep(reader);
  e.Copy(&src);
  e.m_nVersion = v;
  e.m_bShowVersionLine = keep.m_bShowVersionLine;
  e.m_ZoomX = keep.m_ZoomX;
  for (int i = 0; i < 2; ++i) {
    // Three cases: before 105 the flag is not stored and the reader's value stays; from 105 to 107
    // a byte is stored but the result is true regardless; from 108 the stored value counts.
    if (v < 105)
      e.m_XAxis[i].m_bShow = keep.m_XAxis[i].m_bShow;
    else if (v < 108)
      e.m_XAxis[i].m_bShow = true;
    if (v < 111) e.m_XAxis[i].m_bShortTitle = keep.m_XAxis[i].m_bShortTitle;
  }
  for (int i = 0; i < 4; ++i) {
    if (v < 105)
      e.m_YAxis[i].m_bShow = keep.m_YAxis[i].m_bShow;
    else if (v < 108)
      e.m_YAxis[i].m_bShow = true;
    if (v < 111) e.m_YAxis[i].m_bShortTitle = keep.m_YAxis[i].m_bShortTitle;
  }
  if (v < 111) e.m_bConnectLeft = keep.m_bConnectLeft, e.m_bConnectRight = keep.m_bConnectRight;
  // These fields entered the layout together in version 105, so an older record leaves the whole
  // group as the reader had it.
  if (v < 105) {
    e.m_LegendX = keep.m_LegendX;
    e.m_LegendY = keep.m_LegendY;
    e.m_nLegendOption = keep.m_nLegendOption;
    e.m_LegendBorderColor = keep.m_LegendBorderColor;
    e.m_nLegendBorderWidth = keep.m_nLegendBorderWidth;
    e.m_LegendBkColor = keep.m_LegendBkColor;
    e.m_nLegendFontSize = keep.m_nLegendFontSize;
    e.m_nTextScaleMode = keep.m_nTextScaleMode;
    e.m_bAuxFlag = keep.m_bAuxFlag;
    e.m_nAuxValue1 = keep.m_nAuxValue1;
    e.m_nAuxValue2 = keep.m_nAuxValue2;
    e.SetPlotArea(keep.m_MarginLeft, keep.m_MarginTop, keep.m_MarginRight, keep.m_MarginBelow);
  }
  if (v < 106) e.m_bLegendTransparent = keep.m_bLegendTransparent;
  // Here a missing field gets a fixed default instead of the reader's value: the font size becomes
  // 16, although readerGraph set 77. The legend flag below likewise becomes true.
  if (v < 102) e.m_nTextFontSize = 16;
  if (v < 103) e.m_bShowLegend = true;
  if (v < 107) e.m_Texts.assignCopies(keep.m_Texts);
  // Freehand records are empty: items come back with new values.
  e.m_Freehands.clearAndDestroy();
  // The number of items follows the source, while their contents are those of a new object.
  for (std::size_t i = 0; i < src.m_Freehands.entries(); ++i) e.m_Freehands.insert(k_Freehand());
  return e;
}
}  // namespace

TEST(OlderLayouts, GraphRecordOfEveryVersionReadsIntoTheExpectedDescriptor) {
  const k_ZoGraphBeschFlop src = portableGraph();
  for (int v = 101; v <= 111; ++v) {
    SCOPED_TRACE("graph version " + std::to_string(v));
    // Pairs each graph version with its nested layouts: curves are version 0 up to 103, 101 up to
    // 107 and 102 after that; markers and bands change at 106. Graph version 105, for example,
    // holds curves of version 101 and markers of version 0.
    const int curveVersion = v < 104 ? 0 : v < 108 ? 101 : 102;
    const int elementVersion = v < 106 ? 0 : 1;
    const Bytes record = graphRecord(src, v, curveVersion, elementVersion);
    EXPECT_TRUE(matchesFixture(record.v, fixture("portable_graph_v" + std::to_string(v) + ".gds")));

    k_ZoGraphBeschFlop reader = readerGraph();
    restore(record.v, reader, true);
    // Starts from a second readerGraph(), because reader has already been changed by the restore.
    const k_ZoGraphBeschFlop expected = expectedAfterRead(readerGraph(), src, v);
    EXPECT_TRUE(sameBytes(saved(expected), saved(reader)));
    EXPECT_EQ(v, reader.GetVersion());
    EXPECT_FALSE(reader.m_bShowVersionLine);  // never stored
    // The zoom range is not in the saved bytes, so the comparison above cannot notice its loss; it
    // is read back separately.
    float zmin = 0, zmax = 0;
    reader.GetZoomAxesRange(1, 0, &zmin, &zmax);
    EXPECT_EQ(2.0f, zmax);
  }
}

TEST(OlderLayouts, VersionHundredReadsOnlyTheBasePartAndLoadReportsIt) {
  const std::string path = dtest::scratch("v100.gds");
  // The kind passed here is not written for version 100. The record is just eight bytes: 34 08, FF
  // FF, 64 00 00 00.
  const Bytes record = baseRecord(2100, 100, 1);
  EXPECT_TRUE(matchesFixture(record.v, fixture("graph_v100.gds")));
  dtest::writeBytes(path, record.v);
  k_ZoGraphBeschFlop g(nullptr);
  // A title set beforehand shows that the failed load leaves the descriptor's own contents in
  // place.
  g.SetGraphTitle("kept");
  EXPECT_FALSE(g.Load(path.c_str()));
  EXPECT_EQ(1, g.m_bOldFormat);
  EXPECT_EQ(100, g.GetVersion());
  EXPECT_STREQ("kept", g.GetGraphTitle().data());
  // Reading again does not clear the flag; a copy does.
  EXPECT_FALSE(g.Load(path.c_str()));
  k_ZoGraphBeschFlop other(nullptr);
  // Copy fills the object it is called on, so g takes over the state of other, and its old-format
  // flag goes back to 0.
  g.Copy(&other);
  EXPECT_EQ(0, g.m_bOldFormat);
}

TEST(OlderLayouts, RecordWithoutVersionMarkerIsReadInTheReadersVersion) {
  const k_ZoGraphBeschFlop src = portableGraph();
  Bytes record = graphRecord(src, 111);
  // Replace the -1 marker and version by a plain word: the reader stays at 111.
  std::vector<std::uint8_t> v = record.v;
  // Drops the version in bytes 4 to 7, so the kind moves up to offset 4. The two marker bytes stay
  // and are overwritten below with 5, which a reader cannot take for -1.
  v.erase(v.begin() + 4, v.begin() + 8);
  v[2] = 0x05;
  v[3] = 0x00;
  // Must be a new descriptor: the rest of the bytes have the 111 layout, so the reader has to be
  // at that version when it starts.
  k_ZoGraphBeschFlop reader(nullptr);
  restore(v, reader, true);
  EXPECT_EQ(111, reader.GetVersion());
  EXPECT_TRUE(sameBytes(saved(src), saved(reader)));
}

// ---- elements, every older version

TEST(OlderLayouts, CurveRecordsWithoutMarkerOrWithOtherCountsReadAsStored) {
  k_Curve src = dtest::richCurve(0);
  src.m_Style = t_linedef{1, 2, 3, 0, 5, 0, 7, 0};  // symbol size 0 and line style 0 are raised
  // Version 0 stores channels inline without a qualifier; any other value here would make the
  // comparison with src fail for that case.
  src.m_XChannel.m_nQualifier = 0;
  src.m_YChannel.m_nQualifier = 0;

  struct Case {
    int version;
    int count;            // stored file-definition count (versions with marker)
    int definitionsRead;  // how many of the reader's definitions change
  };
  // Count 40 exceeds what the reader can hold, so 32 definitions change and the surplus must not
  // be stored. Count 0 must leave all the reader's definitions as they were.
  for (const Case c : {Case{0, 4, 4}, Case{101, 3, 3}, Case{102, 40, 32}, Case{102, 0, 0}}) {
    SCOPED_TRACE("curve version " + std::to_string(c.version) + " count " +
                 std::to_string(c.count));
    k_Curve reader;
    // 555 marks definitions that the record did not reach, and 9 below marks a style field that
    // older records lack.
    for (k_FileDef& d : reader.m_FileDefs) d.m_nFileValue2 = 555;
    reader.m_Style.m_nStyle5 = 9;
    const Bytes record = curveRecord(src, c.version, 2, c.count);
    if (c.version == 0) {
      EXPECT_TRUE(matchesFixture(record.v, fixture("curve_v0.bin")));
    } else if (c.version == 101) {
      EXPECT_TRUE(matchesFixture(record.v, fixture("curve_v101.bin")));
    }
    restore(record.v, reader);
    // Equality holds although the styles and file definitions differ in several cases, so
    // operator== does not cover them. That is why they are checked one by one below.
    EXPECT_TRUE(reader == src);
    EXPECT_EQ(src.m_nCurveTag, reader.m_nCurveTag);
    EXPECT_EQ(2, reader.m_Style.m_nStyle2);
    EXPECT_EQ(1, reader.m_Style.m_nStyle4);
    // Version 102 delivers the stored 7. Older curves do not carry the field, so the reader's 9
    // remains.
    EXPECT_EQ(c.version >= 102 ? 7 : 9, reader.m_Style.m_nStyle5);
    EXPECT_EQ(src.m_dwFileMask, reader.m_dwFileMask);
    for (int f = 0; f < kFileDefCount; ++f) {
      const bool read = f < c.definitionsRead;
      EXPECT_EQ(read ? src.m_FileDefs[f].m_nFileValue2 : 555, reader.m_FileDefs[f].m_nFileValue2)
          << f;
    }
  }
}

TEST(OlderLayouts, FileDefinitionVersionsKeepOrRaiseFieldsAsStored) {
  k_FileDef src;
  // Zeros in the second, fourth and fifth styles show which of them the reader raises. A file
  // definition differs from a curve here: its fourth style stays 0.
  src.m_Style = t_linedef{10, 20, 1, 0, 3, 0, 0, 0};
  k_SegFilter seg;
  seg.m_nSegment = 8;
  src.m_SegFilters.insert(seg);

  for (int version = 1; version <= 3; ++version) {
    SCOPED_TRACE("file definition version " + std::to_string(version));
    const Bytes record = fileDefRecord(src, version);
    EXPECT_TRUE(
        matchesFixture(record.v, fixture("filedef_raise_v" + std::to_string(version) + ".bin")));
    k_FileDef reader;
    reader.m_Style.m_bSameColor = 0x5A;
    k_SegFilter own;
    own.m_nSegment = 99;
    // The reader starts with one filter of its own. Versions 1 and 2 must keep it, while version 3
    // must replace it rather than append, so the count is 1 in either case.
    reader.m_SegFilters.insert(own);
    restore(record.v, reader);
    EXPECT_EQ(2, reader.m_Style.m_nStyle2);  // raised
    EXPECT_EQ(0, reader.m_Style.m_nStyle4);  // not raised in a file definition
    EXPECT_EQ(1, reader.m_Style.m_nStyle5);  // raised
    // Version 1 has no byte for this field, so the reader's 0x5A stays; later versions store the
    // source's 0.
    EXPECT_EQ(version == 1 ? 0x5A : 0, reader.m_Style.m_bSameColor);
    ASSERT_EQ(1u, reader.m_SegFilters.entries());
    EXPECT_EQ(version >= 3 ? 8 : 99, reader.m_SegFilters[0].m_nSegment);
  }
}

TEST(OlderLayouts, MarkerAndBandVersionZeroWidenTheShortFieldWithItsSign) {
  k_Marker m;
  // As 16 bits, -3 is FD FF. Widening without the sign would give 65533.
  m.m_nIntE = -3;
  m.m_dValueB = 4.5;
  k_Band b;
  b.m_nIntC = -4;
  // This field follows the narrowed one in a band record, so reading 12 back also shows that
  // exactly two bytes were consumed for m_nIntC.
  b.m_nShortC = 12;
  for (int version = 0; version <= 1; ++version) {
    SCOPED_TRACE(version);
    const Bytes mr = markerRecord(m, version);
    const Bytes br = bandRecord(b, version);
    EXPECT_TRUE(matchesFixture(mr.v, fixture("marker_widen_v" + std::to_string(version) + ".bin")));
    EXPECT_TRUE(matchesFixture(br.v, fixture("band_widen_v" + std::to_string(version) + ".bin")));
    k_Marker mr2;
    k_Band br2;
    restore(mr.v, mr2);
    restore(br.v, br2);
    EXPECT_EQ(-3, mr2.m_nIntE);
    EXPECT_EQ(4.5, mr2.m_dValueB);
    EXPECT_EQ(-4, br2.m_nIntC);
    EXPECT_EQ(12, br2.m_nShortC);
  }
}

TEST(OlderLayouts, ColumnRecordsDropTheirOldFileDefinitions) {
  k_Column src = dtest::richTable().m_Columns[0];
  src.m_Channel.m_nQualifier = 0;
  for (int version : {0, 101, 102}) {
    SCOPED_TRACE("column version " + std::to_string(version));
    // The count of 3 takes effect for version 101 alone: version 0 writes four definitions without
    // a count, and 102 writes none.
    const Bytes record = columnRecord(src, version, dtest::richCurve(1).m_FileDefs[2], 3);
    EXPECT_TRUE(
        matchesFixture(record.v, fixture("column_drop_v" + std::to_string(version) + ".bin")));
    k_Column reader;
    restore(record.v, reader);
    EXPECT_TRUE(reader == src);
    EXPECT_STREQ("eta", reader.m_Channel.m_Name.data());
    // Checks that the segment mask came through as well, in addition to the equality above.
    EXPECT_TRUE(reader.m_Range.IsLeftOut(3));
  }
}

TEST(OlderLayouts, TableColoursOfOldRecordsAndObjectHeadersOfOldColumns) {
  k_ZoTabBeschFlop src = dtest::richTable();
  src.TextColor(0);
  src.TabColor(15);
  src.TabFixColor(7);
  // The system colour depends on the machine's settings, so the expected value is fetched at run
  // time rather than written as a constant.
  const std::int32_t face = static_cast<std::int32_t>(GetSysColor(COLOR_3DFACE));

  struct Case {
    int version;
    std::int32_t cell, fixed;
    bool fileDefsRead;
  };
  // Before version 109 a stored 15 reads back as 0xFFFFFF and a stored 7 as the system face
  // colour; from 109 on both are taken literally. File definitions appear one version earlier, at
  // 108, so the two changes are tested apart.
  for (const Case c : {Case{103, 0xFFFFFF, face, false}, Case{107, 0xFFFFFF, face, false},
                       Case{108, 0xFFFFFF, face, true}, Case{109, 15, 7, true}}) {
    SCOPED_TRACE("table version " + std::to_string(c.version));
    // Tables before 104 get columns of version 101, each behind an object header; later ones get
    // plain version 102 columns.
    const Bytes record = tableRecord(src, c.version, c.version < 104 ? 101 : 102);
    EXPECT_TRUE(
        matchesFixture(record.v, fixture("table_colours_v" + std::to_string(c.version) + ".tds")));
    k_ZoTabBeschFlop reader(nullptr);
    // 321 survives only if the record carries no file definitions.
    reader.m_FileDefs[5].m_nFileValue1 = 321;
    restore(record.v, reader, true);
    EXPECT_EQ(0, reader.m_TextColor);
    EXPECT_EQ(c.cell, reader.m_TabColor);
    EXPECT_EQ(c.fixed, reader.m_TabFixColor);
    ASSERT_EQ(2u, reader.m_Columns.entries());
    EXPECT_TRUE(reader.m_Columns[1] == src.m_Columns[1]);
    EXPECT_EQ(c.fileDefsRead ? src.m_FileDefs[5].m_nFileValue1 : 321,
              reader.m_FileDefs[5].m_nFileValue1);
  }
  // A cell colour of 3 in an old record stays 3.
  src.TabColor(3);
  k_ZoTabBeschFlop reader(nullptr);
  // At version 108 a cell colour of 15 is converted, so an unchanged 3 shows that the conversion
  // is limited to particular values.
  restore(tableRecord(src, 108).v, reader, true);
  EXPECT_EQ(3, reader.m_TabColor);
}

TEST(OlderLayouts, StatisticsVersion109KeepsTheLaterColoursAndChannelNames) {
  const k_ZoStatViewBeschFlop src = dtest::richStat();
  const Bytes record = statRecord(src, 109);
  EXPECT_TRUE(matchesFixture(record.v, fixture("stat_v109.sds")));
  k_ZoStatViewBeschFlop reader(nullptr);
  // A statistics record stores neither the name nor the mask of a channel. Both are set here to
  // see that reading the column leaves them alone.
  reader.m_StatColumns[4].m_Channel.m_Name = "reader's";
  reader.m_StatColumns[4].m_Channel.m_nMask = 0x7F;
  restore(record.v, reader, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(src.m_Colors[i], reader.m_Colors[i]);
  // From index 3 on, the colours are those a new descriptor starts with, since version 109 stores
  // three of them.
  EXPECT_EQ(static_cast<std::int32_t>(0xC0DCC0), reader.m_Colors[3]);
  EXPECT_EQ(0xFFFFFF, reader.m_Colors[14]);
  EXPECT_EQ(42, reader.m_nStatValue);
  EXPECT_STREQ("reader's", reader.m_StatColumns[4].m_Channel.m_Name.data());
  EXPECT_EQ(0x7F, reader.m_StatColumns[4].m_Channel.m_nMask);
  EXPECT_EQ(src.m_StatColumns[4].m_Channel.m_nClass, reader.m_StatColumns[4].m_Channel.m_nClass);
  // The options come last in the record, so a correct value here also shows that the shorter
  // colour list and the columns were read with the right lengths.
  EXPECT_EQ(7, reader.m_nOption3);
}
