// ZoMarker: a marker stored in a measurement application.
//
// It has a 32-bit id given by the data library, a 16-bit type code (the
// graph shows 1-3, 50-52, 100, 101, 110, 111 and 150), a display flag, a
// removable flag, a name, an info text, nine label values (text size, text
// colour, text position, line colour, line width, line style, symbol colour,
// symbol size, symbol), an x channel id and any number of y channel ids, and
// rows of values: one x value per row and one y value per row and y channel,
// all floats in the base unit of their quantity.
//
// Readers of the data set's own marker lock it first (ZoNoraxMan::LockMarker);
// copies are plain values.
//
// Stored form (saveOn / restoreFrom on RWFile), little-endian:
//   u16 version (1), u32 id, u16 type, u8 visible, u8 removable, name and
//   text (u32 length + bytes each), 9 x i32 label values, x channel id,
//   u32 y channel count k, k y channel ids, u32 row count n, n x values,
//   then for each y channel n values.
#pragma once

#include <norax/NoraxApi.h>
#include <norax/ZoChannelId.h>

#include <rw/cstring.h>

#include <cstdint>
#include <vector>

class RWFile;

class NORAX_API ZoMarker {
 public:
  enum LabelValue {
    TextSize,
    TextColor,
    TextPosition,
    LineColor,
    LineWidth,
    LineStyle,
    SymbolColor,
    SymbolSize,
    Symbol,
    LabelValueCount
  };
  static constexpr uint16_t StoredVersion = 1;

  // Id 0, type 0, visible, not removable, label values 10, 0, 0, 0, 2, 0,
  // 0, 12, 1, no channels, no rows.
  ZoMarker();

  uint32_t GetId() const { return m_nId; }
  void SetId(uint32_t id) { m_nId = id; }
  uint16_t GetType() const { return m_nType; }
  void SetType(uint16_t type) { m_nType = type; }
  bool IsVisible() const { return m_bVisible != 0; }
  void SetVisible(bool visible) { m_bVisible = visible ? 1 : 0; }
  bool IsRemovable() const { return m_bRemovable != 0; }
  void SetRemovable(bool removable) { m_bRemovable = removable ? 1 : 0; }
  const RWCString& GetName() const { return m_Name; }
  void SetName(const char* name) { m_Name = name; }
  const RWCString& GetText() const { return m_Text; }
  void SetText(const char* text) { m_Text = text; }

  // which outside 0..8 gives 0 and sets nothing.
  int32_t GetLabelValue(int which) const;
  void SetLabelValue(int which, int32_t value);
  int32_t GetTextSize() const { return m_Label[TextSize]; }
  void SetTextSize(int32_t v) { m_Label[TextSize] = v; }
  uint32_t GetTextColor() const { return uint32_t(m_Label[TextColor]); }
  void SetTextColor(uint32_t v) { m_Label[TextColor] = int32_t(v); }
  int32_t GetTextPosition() const { return m_Label[TextPosition]; }
  void SetTextPosition(int32_t v) { m_Label[TextPosition] = v; }
  uint32_t GetLineColor() const { return uint32_t(m_Label[LineColor]); }
  void SetLineColor(uint32_t v) { m_Label[LineColor] = int32_t(v); }
  int32_t GetLineWidth() const { return m_Label[LineWidth]; }
  void SetLineWidth(int32_t v) { m_Label[LineWidth] = v; }
  int32_t GetLineStyle() const { return m_Label[LineStyle]; }
  void SetLineStyle(int32_t v) { m_Label[LineStyle] = v; }
  uint32_t GetSymbolColor() const { return uint32_t(m_Label[SymbolColor]); }
  void SetSymbolColor(uint32_t v) { m_Label[SymbolColor] = int32_t(v); }
  int32_t GetSymbolSize() const { return m_Label[SymbolSize]; }
  void SetSymbolSize(int32_t v) { m_Label[SymbolSize] = v; }
  int32_t GetSymbol() const { return m_Label[Symbol]; }
  void SetSymbol(int32_t v) { m_Label[Symbol] = v; }

  const ZoChannelId& GetXChannel() const { return m_XChannel; }
  void SetXChannel(const ZoChannelId& id) { m_XChannel = id; }
  int GetYChannelCount() const { return int(m_YChannels.size()); }
  // Channel index out of range gives a default id.
  const ZoChannelId& GetYChannel(int channel) const;
  // Adds a y channel whose values in the existing rows are the "+NAN" mark.
  void AddYChannel(const ZoChannelId& id);

  int GetRowCount() const { return int(m_X.size()); }
  bool HasXValues() const { return !m_X.empty(); }
  bool HasYValues() const { return !m_X.empty() && !m_YChannels.empty(); }
  // Appends a row: x and one value per y channel (ys may be null when there is none).
  void AddRow(float x, const float* ys);
  // Out of range reads give the "+NAN" mark; out of range writes do nothing.
  float GetXEntry(int row) const;
  void SetXEntry(int row, float value);
  float GetYEntry(int channel, int row) const;
  void SetYEntry(int channel, int row, float value);
  const float* GetXValues() const { return m_X.data(); }
  const float* GetYValues(int channel) const;

  void saveOn(RWFile& file) const;
  // On a short or damaged record the file's error state is set and the
  // marker is left as it was.
  void restoreFrom(RWFile& file);

 private:
  uint32_t m_nId;
  uint16_t m_nType;
  uint8_t m_bVisible;
  uint8_t m_bRemovable;
  RWCString m_Name;
  RWCString m_Text;
  int32_t m_Label[LabelValueCount];
  ZoChannelId m_XChannel;
  std::vector<ZoChannelId> m_YChannels;
  std::vector<float> m_X;
  std::vector<std::vector<float>> m_Y;
};
