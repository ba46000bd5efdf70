// Descriptor records built by hand from the stored layouts, independently of
// the classes' own writers: the newest layout pins what the writers produce,
// the older layouts are what the readers must still accept.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "descriptors/Column.h"
#include "descriptors/Curve.h"
#include "descriptors/GraphDescriptor.h"
#include "descriptors/GraphElements.h"
#include "descriptors/StatDescriptor.h"
#include "descriptors/TableDescriptor.h"

// Byte buffer from which the record functions below build their layouts. Each append returns the
// buffer, so a chain of calls lists the fields in stored order; swapping two calls changes the
// layout. Fields are appended one at a time, so no struct padding gets into a record.
struct Bytes {
  std::vector<std::uint8_t> v;

  // The source range must not lie inside v, because vector::insert does not accept a range from
  // its own container; a buffer therefore cannot be added to itself.
  Bytes& raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    v.insert(v.end(), b, b + n);
    return *this;
  }
  // The width written is that of T, so the argument's type decides the layout. The named wrappers
  // pin it by converting first: u16(1) appends 01 00, while a bare le(1) would append four bytes.
  template <class T>
  Bytes& le(T value) {
    return raw(&value, sizeof value);
  }  // the target is little-endian
  Bytes& u8(std::uint8_t x) { return le(x); }
  Bytes& i16(std::int16_t x) { return le(x); }
  Bytes& u16(std::uint16_t x) { return le(x); }
  Bytes& i32(std::int32_t x) { return le(x); }
  Bytes& u32(std::uint32_t x) { return le(x); }
  Bytes& f32(float x) { return le(x); }
  Bytes& f64(double x) { return le(x); }
  // Strings carry a 32-bit length and no terminator: "abc" becomes 03 00 00 00 61 62 63, and an
  // empty string is four zero bytes.
  Bytes& str(const char* s, std::size_t n) {
    u32(static_cast<std::uint32_t>(n));
    return raw(s, n);
  }
  Bytes& str(const RWCString& s) { return str(s.data(), s.length()); }
  // Appends without a length or count; a caller that needs one writes it first.
  Bytes& add(const Bytes& other) { return raw(other.v.data(), other.v.size()); }

  // Data library forms: channel id (version 1) and range (version 1, 140 bytes).
  Bytes& channel(const ZoChannelId& c) {
    // Leading version word, then the fixed fields: 18 bytes in total before the name's length.
    u16(1).i16(c.m_nIndex).u16(c.m_nQuantity).u8(c.m_nSubQuantity).u8(c.m_nQualifier);
    u32(c.m_nClass).u32(c.m_nSecond).u16(c.m_nMask);
    return str(c.m_Name);
  }
  Bytes& range(const ZoRange& r) {
    u16(1).u16(r.GetStatus()).i32(r.m_nFirstSegment).i32(r.m_nFirstValue);
    // The mask is copied whole, with its size taken from the array, so no count precedes it.
    return raw(r.m_SegmentMask, sizeof r.m_SegmentMask);
  }
  Bytes& filter(const ZoFilter& f) {
    // Six bytes without a version word. The flag is widened to a 16-bit 0 or 1.
    return i16(static_cast<std::int16_t>(f.GetMode())).u16(f.GetFlag() ? 1 : 0).u16(f.GetStep());
  }
  // Channel held inline by curve and column records older than 101.
  Bytes& inlineChannel(const ZoChannelId& c) {
    // Unlike channel(), this has no version word, holds the sub-quantity in 16 bits and has no
    // place for the qualifier. A source with a nonzero qualifier cannot come back equal from such
    // a record.
    i16(c.m_nIndex)
        .u16(c.m_nQuantity)
        .u16(c.m_nSubQuantity)
        .u32(c.m_nClass)
        .u32(c.m_nSecond)
        .u16(c.m_nMask);
    return str(c.m_Name);
  }
};

inline Bytes segFilterRecord(const k_SegFilter& s) {
  return Bytes{}.i32(s.m_nSegment).filter(s.m_Filter);
}

// Versions 1 to 3.
inline Bytes fileDefRecord(const k_FileDef& d, int version) {
  Bytes b;
  // Version 1 has no marker and starts directly with the used flag. That word is 0 or 1 here, so
  // it cannot be mistaken for 0xFFFF.
  if (version >= 2) b.u16(0xFFFF).u16(static_cast<std::uint16_t>(version));
  b.u16(d.m_bUsed ? 1 : 0)
      .u16(d.m_nFileValue1)
      .u16(d.m_nFileValue2)
      .range(d.m_Range)
      .filter(d.m_Filter);
  const t_linedef& s = d.m_Style;
  // The two branches differ in the last byte: version 1 does not store m_bSameColor, so its style
  // takes 18 bytes instead of 19.
  if (version == 1)
    b.i32(s.m_Color1)
        .i32(s.m_Color2)
        .i16(s.m_nStyle1)
        .i16(s.m_nStyle2)
        .i16(s.m_nStyle3)
        .i16(s.m_nStyle4)
        .i16(s.m_nStyle5);
  else
    b.i32(s.m_Color1)
        .i32(s.m_Color2)
        .i16(s.m_nStyle1)
        .i16(s.m_nStyle2)
        .i16(s.m_nStyle3)
        .i16(s.m_nStyle4)
        .i16(s.m_nStyle5)
        .u8(s.m_bSameColor);
  // A 32-bit count, then ten bytes per segment filter: the segment and its filter, with no marker
  // in between.
  if (version >= 3) {
    b.i32(static_cast<std::int32_t>(d.m_SegFilters.entries()));
    for (std::size_t i = 0; i < d.m_SegFilters.entries(); ++i)
      b.add(segFilterRecord(d.m_SegFilters[i]));
  }
  return b;
}

// Version 0 (no marker), 100, 101 or 102. fileDefCount: stored count (versions with marker).
inline Bytes curveRecord(const k_Curve& c, int version, int fileDefVersion = 3,
                         int fileDefCount = 32) {
  Bytes b;
  // The marker is 32 bits wide here, against 16 in file definitions. A version 0 record has the
  // curve tag in these four bytes.
  if (version > 0) b.u32(0xFFFFFFFF).i32(version);
  b.u32(c.m_nCurveTag)
      .i32(c.m_nXAxis)
      .i32(c.m_nYAxis)
      .i32(c.m_Style.m_Color1)
      .i32(c.m_Style.m_Color2);
  b.i16(c.m_Style.m_nStyle1)
      .i16(c.m_Style.m_nStyle2)
      .i16(c.m_Style.m_nStyle3)
      .i16(c.m_Style.m_nStyle4);
  // These two style fields exist from version 102 on; a reader of older curves has to find their
  // values elsewhere.
  if (version >= 102) b.i16(c.m_Style.m_nStyle5).u8(c.m_Style.m_bSameColor);
  if (version >= 101)
    b.channel(c.m_XChannel).channel(c.m_YChannel);
  else
    b.inlineChannel(c.m_XChannel).inlineChannel(c.m_YChannel);
  b.range(c.m_Range).filter(c.m_Filter).u16(c.m_nSegment).u16(c.m_nSegment2).u32(c.m_dwFileMask);
  // Version 0 stores four definitions and no count, so fileDefCount has no effect there.
  int count = 4;
  if (version > 0) {
    count = fileDefCount;
    b.i16(static_cast<std::int16_t>(count));
  }
  // The index wraps so that a count above kFileDefCount can be built without running off the
  // array. With 32 slots, a count of 40 writes definitions 0 to 31 and then 0 to 7 again.
  for (int i = 0; i < count; ++i)
    b.add(fileDefRecord(c.m_FileDefs[i % kFileDefCount], fileDefVersion));
  return b;
}

// Version 0 (no marker, last int as i16) or 1.
inline Bytes markerRecord(const k_Marker& m, int version) {
  Bytes b;
  if (version >= 1) b.u16(0xFFFF).u16(1);
  b.i32(m.m_nIntA)
      .i32(m.m_nIntB)
      .f64(m.m_dValueA)
      .f64(m.m_dValueB)
      .i16(m.m_nShortA)
      .i32(m.m_nIntC)
      .i32(m.m_nIntD);
  // Version 0 keeps the low 16 bits: -7 survives, 123456 does not. The whole record is 36 bytes in
  // version 0 and 42 in version 1, marker included.
  if (version >= 1)
    b.i32(m.m_nIntE);
  else
    b.i16(static_cast<std::int16_t>(m.m_nIntE));
  return b;
}

inline Bytes bandRecord(const k_Band& x, int version) {
  Bytes b;
  if (version >= 1) b.u16(0xFFFF).u16(1);
  b.i32(x.m_nIntA)
      .i16(x.m_nShortA)
      .i16(x.m_nShortB)
      .f64(x.m_dValueA)
      .f64(x.m_dValueB)
      .f64(x.m_dValueC);
  b.i32(x.m_nIntB);
  // The field that changes width is not the last one. Reading it with the wrong width would also
  // shift m_nShortC behind it.
  if (version >= 1)
    b.i32(x.m_nIntC);
  else
    b.i16(static_cast<std::int16_t>(x.m_nIntC));
  return b.i16(x.m_nShortC);
}

inline Bytes textRecord(const k_TextDef& t) {
  Bytes b;
  // One layout only: a plain leading 1, with no 0xFFFF marker before it.
  b.u16(1)
      .str(t.m_Text)
      .str(t.m_FontName)
      .f32(t.m_X)
      .f32(t.m_Y)
      .i32(t.m_nFontSize)
      .i32(t.m_nTextOption);
  return b.i32(t.m_nFontStyle)
      .i32(t.m_TextColor)
      .i32(t.m_nTextMode)
      .i32(t.m_nTextValue1)
      .i32(t.m_nTextValue2);
}

// Version 0 (no marker), 101 or 102. Older than 102 carries dropped file definitions.
inline Bytes columnRecord(const k_Column& c, int version, const k_FileDef& dropped = k_FileDef{},
                          int droppedCount = 2) {
  Bytes b;
  if (version > 0) b.u32(0xFFFFFFFF).i32(version);
  b.u32(c.m_nColumnStyle);
  if (version >= 101)
    b.channel(c.m_Channel);
  else
    b.inlineChannel(c.m_Channel);
  b.range(c.m_Range).filter(c.m_Filter).u16(c.m_nColValue1).u16(c.m_nColValue2);
  b.i32(c.m_nStyleValue1).i32(c.m_nStyleValue2).u16(c.m_bStyleFlag ? 1 : 0);
  // The dropped part sits at the end: a fixed word that k_Column supplies no value for, then the
  // definitions. As with curves, version 0 means four of them and no count; version 101 stores
  // droppedCount first.
  if (version < 102) {
    b.u32(0x12345678);
    const int count = version > 0 ? droppedCount : 4;
    if (version > 0) b.i16(static_cast<std::int16_t>(count));
    for (int i = 0; i < count; ++i) b.add(fileDefRecord(dropped, 3));
  }
  return b;
}

// Class id, base record. A version of 100 ends the record.
inline Bytes baseRecord(std::uint16_t classId, int version, std::uint8_t kind) {
  Bytes b;
  // Class id in bytes 0 and 1, the -1 marker in 2 and 3, the version in 4 to 7, then the kind.
  // Code that patches a finished record depends on these offsets.
  b.u16(classId).i16(-1).i32(version);
  if (version != 100) b.u8(kind);
  return b;
}

inline void axisRecord(Bytes& b, const t_AxisDef& a, int version) {
  b.u16(a.m_Quantity)
      .i32(a.m_nScaleType)
      .i32(a.m_nNotation)
      .i32(a.m_nScaleMode)
      .f64(a.m_Min)
      .f64(a.m_Max)
      .f64(a.m_Spare);
  // Each axis grows with the version: 40 bytes up to 104, 41 from 105, 43 from 109 and 45 from
  // 111. A wrong width here displaces everything after the first axis.
  if (version >= 109)
    b.i32(a.m_Color);
  else
    b.i16(static_cast<std::int16_t>(a.m_Color));
  if (version >= 105) b.u8(a.m_bShow ? 1 : 0);
  if (version >= 111) b.u16(a.m_bShortTitle);
}

// Element versions used inside a graph record of the given version.
inline Bytes graphRecord(const k_ZoGraphBeschFlop& g, int version, int curveVersion = 102,
                         int elementVersion = 1) {
  // The versions of nested records are not derived from the graph version; the caller has to pass
  // a combination that belongs together.
  Bytes b = baseRecord(2100, version, g.m_Kind);
  if (version == 100) return b;
  // Before 109 colours are cut to 16 bits: 0x7FFF and -1 come through, while 0xABCDEF would be
  // stored as 0xCDEF and read back negative.
  auto color = [&](std::int32_t c) {
    if (version >= 109)
      b.i32(c);
    else
      b.i16(static_cast<std::int16_t>(c));
  };
  b.i32(g.m_nNumXAxes).i32(g.m_nNumYAxes);
  color(g.m_nDefaultGrafColor);
  color(g.m_nDefaultAxisColor);
  b.i32(g.m_nDefaultLegend)
      .i32(g.m_nDefaultGrid)
      .i32(g.m_nNumCurves)
      .i32(g.m_nDefaultCurve)
      .str(g.m_GraphTitle);
  color(g.m_GrafColor);
  color(g.m_GrafWinColor);
  // Both axis arrays are written in full, whatever m_nNumXAxes and m_nNumYAxes say.
  for (const t_AxisDef& a : g.m_XAxis) axisRecord(b, a, version);
  for (const t_AxisDef& a : g.m_YAxis) axisRecord(b, a, version);
  if (version >= 111) b.u16(g.m_bConnectLeft).u16(g.m_bConnectRight);
  // The legend mode changes width together with the colours, which is why it goes through the same
  // helper.
  color(g.m_nLegendMode);
  b.u16(g.m_bLegendBorder ? 1 : 0).f64(g.m_LegendValue1).f64(g.m_LegendValue2);
  if (version >= 105)
    b.f32(g.m_LegendX)
        .f32(g.m_LegendY)
        .i32(g.m_nLegendOption)
        .i32(g.m_LegendBorderColor)
        .i32(g.m_nLegendBorderWidth)
        .i32(g.m_LegendBkColor)
        .i32(g.m_nLegendFontSize);
  if (version >= 106) b.u8(g.m_bLegendTransparent ? 1 : 0);
  b.i32(g.m_nGridX).i32(g.m_nGridYAxis);
  color(g.m_GridXColor);
  color(g.m_GridYColor);
  b.i32(g.m_nGridStyle).u16(g.m_bMinorGridX ? 1 : 0).u16(g.m_bMinorGridY ? 1 : 0);
  if (version >= 102) b.u16(g.m_nTextFontSize);
  if (version >= 103) b.u16(g.m_bShowLegend ? 1 : 0);
  if (version >= 105)
    b.i32(g.m_nTextScaleMode).u8(g.m_bAuxFlag ? 1 : 0).i32(g.m_nAuxValue1).i32(g.m_nAuxValue2);
  b.u32(static_cast<std::uint32_t>(g.m_Curves.entries()));
  // Curves from version 102 on get file definitions of version 3; older ones get version 2, which
  // has no segment filters.
  for (std::size_t i = 0; i < g.m_Curves.entries(); ++i)
    b.add(curveRecord(g.m_Curves[i], curveVersion, curveVersion >= 102 ? 3 : 2));
  b.u32(static_cast<std::uint32_t>(g.m_Markers.entries()));
  for (std::size_t i = 0; i < g.m_Markers.entries(); ++i)
    b.add(markerRecord(g.m_Markers[i], elementVersion));
  b.u32(static_cast<std::uint32_t>(g.m_Bands.entries()));
  for (std::size_t i = 0; i < g.m_Bands.entries(); ++i)
    b.add(bandRecord(g.m_Bands[i], elementVersion));
  // Only the count is written, since a freehand element contributes no bytes of its own.
  b.u32(static_cast<std::uint32_t>(g.m_Freehands.entries()));
  if (version >= 105)
    b.f32(g.m_MarginLeft).f32(g.m_MarginTop).f32(g.m_MarginRight).f32(g.m_MarginBelow);
  if (version >= 107) {
    b.u32(static_cast<std::uint32_t>(g.m_Texts.entries()));
    for (std::size_t i = 0; i < g.m_Texts.entries(); ++i) b.add(textRecord(g.m_Texts[i]));
  }
  return b;
}

// Columns older than 104 are whole objects with a header (tag 1, class id).
inline Bytes tableRecord(const k_ZoTabBeschFlop& t, int version, int columnVersion = 102,
                         std::uint16_t columnClassId = 2201) {
  Bytes b = baseRecord(2200, version, t.m_Kind);
  if (version == 100) return b;
  auto color = [&](std::int32_t c) {
    if (version >= 109)
      b.i32(c);
    else
      b.i16(static_cast<std::int16_t>(c));
  };
  b.i32(t.m_nNumberOfColums).i32(t.m_nTabOption).u16(t.m_bDataPointColumn ? 1 : 0);
  color(t.m_DefaultBkColorTab);
  color(t.m_DefaultBkColorTabFix);
  color(t.m_DefaultColorText);
  color(t.m_TabColor);
  color(t.m_TabFixColor);
  color(t.m_TextColor);
  b.i32(static_cast<std::int32_t>(t.m_Columns.entries()));
  for (std::size_t i = 0; i < t.m_Columns.entries(); ++i) {
    // This header precedes each column, not the list as a whole. The class id is a parameter so
    // that a caller can store a different one.
    if (version < 104) b.u16(1).u16(columnClassId);
    b.add(columnRecord(t.m_Columns[i], columnVersion));
  }
  // The definitions follow without a count, so both sides must agree on the array's size.
  if (version >= 108)
    for (const k_FileDef& d : t.m_FileDefs) b.add(fileDefRecord(d, 3));
  return b;
}

inline Bytes statRecord(const k_ZoStatViewBeschFlop& s, int version) {
  Bytes b = baseRecord(2107, version, s.m_Kind);
  if (version == 100) return b;
  b.i32(s.m_nStatValue);
  // Versions before 110 store the first three colours; the others are absent from the record.
  const int colors = version >= 110 ? 15 : 3;
  for (int i = 0; i < colors; ++i) b.i32(s.m_Colors[i]);
  // Each column starts with its own version word. Its channel is shortened: second class, mask and
  // name are not stored, so a reader keeps its own.
  for (const t_StatViewColum& c : s.m_StatColumns)
    b.u16(1)
        .i32(c.m_nColValue)
        .u16(c.m_nColFlag)
        .i16(c.m_Channel.m_nIndex)
        .u16(c.m_Channel.m_nQuantity)
        .u8(c.m_Channel.m_nSubQuantity)
        .u8(c.m_Channel.m_nQualifier)
        .u32(c.m_Channel.m_nClass);
  return b.u16(s.m_nOption1).u16(s.m_nOption2).u16(s.m_nOption3).u16(s.m_nOption4);
}
