/*
 * Keeps a marker: its texts and label settings plus a small table with one x column and any number
 * of y columns, each tied to a channel id. The rule that holds the table together is that m_Y has
 * one column per entry of m_YChannels and each column is as long as m_X; adding a channel or a row
 * keeps this up. Accessors check their indexes, so a bad one reads as 0, no-value, null or a
 * default id and is ignored on writing.
 */
#include <norax/ZoDataBlockBase.h>
#include <norax/ZoMarker.h>

#include <rw/rwfile.h>

namespace {

const int32_t kDefaultLabel[ZoMarker::LabelValueCount] = {10, 0, 0, 0, 2, 0, 0, 12, 1};

}  // namespace

ZoMarker::ZoMarker() : m_nId(0), m_nType(0), m_bVisible(1), m_bRemovable(0) {
  for (int i = 0; i < LabelValueCount; ++i) m_Label[i] = kDefaultLabel[i];
}

int32_t ZoMarker::GetLabelValue(int which) const {
  return which >= 0 && which < LabelValueCount ? m_Label[which] : 0;
}

void ZoMarker::SetLabelValue(int which, int32_t value) {
  if (which >= 0 && which < LabelValueCount) m_Label[which] = value;
}

const ZoChannelId& ZoMarker::GetYChannel(int channel) const {
  // The result is a reference, so the default id must outlive the call and is static.
  static const ZoChannelId none;
  return channel >= 0 && channel < GetYChannelCount() ? m_YChannels[channel] : none;
}

void ZoMarker::AddYChannel(const ZoChannelId& id) {
  m_YChannels.push_back(id);
  // Rows that exist already get no-value in the new column, which keeps it as long as m_X.
  m_Y.emplace_back(m_X.size(), ZoNoValueFloat());
}

// ys must hold one value per y channel, or be null to fill the row's y entries with no-value.
void ZoMarker::AddRow(float x, const float* ys) {
  m_X.push_back(x);
  for (size_t c = 0; c < m_Y.size(); ++c) m_Y[c].push_back(ys ? ys[c] : ZoNoValueFloat());
}

float ZoMarker::GetXEntry(int row) const {
  return row >= 0 && row < GetRowCount() ? m_X[row] : ZoNoValueFloat();
}

void ZoMarker::SetXEntry(int row, float value) {
  if (row >= 0 && row < GetRowCount()) m_X[row] = value;
}

float ZoMarker::GetYEntry(int channel, int row) const {
  if (channel < 0 || channel >= GetYChannelCount() || row < 0 || row >= GetRowCount())
    return ZoNoValueFloat();
  return m_Y[channel][row];
}

void ZoMarker::SetYEntry(int channel, int row, float value) {
  if (channel >= 0 && channel < GetYChannelCount() && row >= 0 && row < GetRowCount())
    m_Y[channel][row] = value;
}

const float* ZoMarker::GetYValues(int channel) const {
  return channel >= 0 && channel < GetYChannelCount() ? m_Y[channel].data() : nullptr;
}

void ZoMarker::saveOn(RWFile& file) const {
  file.Write(static_cast<unsigned short>(StoredVersion));
  file.Write(static_cast<unsigned int>(m_nId));
  file.Write(static_cast<unsigned short>(m_nType));
  file.Write(static_cast<unsigned char>(m_bVisible));
  file.Write(static_cast<unsigned char>(m_bRemovable));
  m_Name.saveOn(file);
  m_Text.saveOn(file);
  for (int32_t v : m_Label) file.Write(static_cast<int>(v));
  m_XChannel.saveOn(file);
  file.Write(static_cast<unsigned int>(m_YChannels.size()));
  for (const ZoChannelId& id : m_YChannels) id.saveOn(file);
  file.Write(static_cast<unsigned int>(m_X.size()));
  if (!m_X.empty()) {
    file.Write(m_X.data(), m_X.size());
    for (const auto& ys : m_Y) file.Write(ys.data(), ys.size());
  }
}

void ZoMarker::restoreFrom(RWFile& file) {
  // Everything is read into a local marker and assigned at the end, so a damaged file leaves this
  // one unchanged.
  ZoMarker m;
  unsigned short version = 0, type = 0;
  unsigned int id = 0;
  unsigned char visible = 0, removable = 0;
  if (!(file.Read(version) && file.Read(id) && file.Read(type) && file.Read(visible) &&
        file.Read(removable)) ||
      version == 0 || version > StoredVersion) {
    file.SetError();
    return;
  }
  m.m_nId = id;
  m.m_nType = type;
  m.m_bVisible = visible ? 1 : 0;
  m.m_bRemovable = removable ? 1 : 0;
  m.m_Name.restoreFrom(file);
  m.m_Text.restoreFrom(file);
  for (int32_t& v : m.m_Label) {
    int value = 0;
    file.Read(value);
    v = value;
  }
  m.m_XChannel.restoreFrom(file);
  unsigned int channels = 0;
  if (file.Error() || !file.Read(channels)) return;
  // each stored channel id takes at least 20 bytes
  if (channels > file.RemainingBytes() / 20) {
    file.SetError();
    return;
  }
  for (unsigned int c = 0; c < channels && !file.Error(); ++c) {
    ZoChannelId y;
    y.restoreFrom(file);
    m.m_YChannels.push_back(y);
  }
  unsigned int rows = 0;
  if (file.Error() || !file.Read(rows)) return;
  // A row takes 4 bytes in x and in each y column. With 2 channels and 120 bytes left, 120 / 4 / 3
  // allows 10 rows. Dividing avoids the overflow a product could have, and 1ull keeps channels + 1
  // from wrapping.
  if (rows > file.RemainingBytes() / 4 / (1ull + channels)) {
    file.SetError();
    return;
  }
  m.m_X.resize(rows);
  m.m_Y.assign(channels, std::vector<float>(rows));
  if (rows) {
    file.Read(m.m_X.data(), rows);
    for (auto& ys : m.m_Y) file.Read(ys.data(), rows);
  }
  if (!file.Error()) *this = m;
}
