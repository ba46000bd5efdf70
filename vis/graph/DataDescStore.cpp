// Stored form of a data description: version, channel count, measurement
// application, owner value, per channel its id, flag and limits, the range
// and the filter settings.
#include "DataDesc.h"

#include <rw/cstring.h>
#include <rw/rwfile.h>

#include <vector>

namespace {

// Written first in each record. Restoring takes this number and higher ones as the present layout,
// lower ones as the old field-by-field channel ids.
constexpr int32_t kVersion = 101;

// Holds one channel while a record is being read, so that a record that breaks off halfway leaves
// the description as it was.
struct StoredChannel {
  ZoChannelId id;
  bool all = true;
  float min = 0, max = 0;
};

// Before version 101 the channel id was stored field by field.
bool ReadOldChannelId(RWFile& file, ZoChannelId& id) {
  int16_t index = 0;
  uint16_t quantity = 0, selector = 0, mask = 0;
  uint32_t classWord = 0, second = 0;
  if (!(file.Read(index) && file.Read(quantity) && file.Read(selector) && file.Read(classWord) &&
        file.Read(second) && file.Read(mask)))
    return false;
  RWCString name;
  name.restoreFrom(file);
  if (file.Error()) return false;
  id.m_nIndex = index;
  id.m_nQuantity = quantity;
  // Just the low byte of the 16-bit selector carries over: 0x0305 gives 5.
  id.m_nSubQuantity = uint8_t(selector & 0xFF);
  id.m_nQualifier = 0;
  id.m_nClass = classWord;
  id.m_nSecond = second;
  id.m_nMask = mask;
  id.m_Name = name;
  return true;
}

}  // namespace

// Field order and widths must match restoreFrom and the sums in binaryStoreSize. Single writes are
// not tested; the file's error state is asked once at the end. Needs range and filter to be set.
bool k_ZoDataDesc::saveOn(RWFile& file) const {
  file.Write(kVersion);
  file.Write(channelCount);
  file.Write(measApp);
  file.Write(ownerValue);
  for (uint16_t c = 0; c < channelCount; ++c) {
    channels[c].saveOn(file);
    file.Write(uint16_t(allValues[c] ? 1 : 0));
    file.Write(minima[c]);
    file.Write(maxima[c]);
  }
  range->saveOn(file);
  file.Write(int16_t(filter->GetMode()));
  file.Write(int16_t(filter->GetFlag() ? 1 : 0));
  file.Write(filter->GetStep());
  return !file.Error();
}

bool k_ZoDataDesc::restoreFrom(RWFile& file) {
  int32_t version = 0;
  uint16_t count = 0, app = 0;
  uint32_t owner = 0;
  if (!(file.Read(version) && file.Read(count) && file.Read(app) && file.Read(owner))) return false;
  // The arrays were sized for this description's own channel count.
  if (count != channelCount) {
    // Marks the file as failed too, because the rest of the record stays unread and a later read
    // would start in the middle of it.
    file.SetError();
    return false;
  }
  std::vector<StoredChannel> stored(count);
  for (StoredChannel& ch : stored) {
    if (version >= kVersion) {
      ch.id.restoreFrom(file);
      if (file.Error()) return false;
    } else if (!ReadOldChannelId(file, ch.id)) {
      return false;
    }
    uint16_t all = 0;
    if (!(file.Read(all) && file.Read(ch.min) && file.Read(ch.max))) return false;
    ch.all = all != 0;
  }
  ZoRange storedRange;
  storedRange.restoreFrom(file);
  int16_t mode = 0, flag = 0;
  uint16_t step = 0;
  if (file.Error() || !(file.Read(mode) && file.Read(flag) && file.Read(step))) return false;

  measApp = app;
  ownerValue = owner;
  for (uint16_t c = 0; c < count; ++c) {
    channels[c] = stored[c].id;
    allValues[c] = stored[c].all;
    minima[c] = stored[c].min;
    maxima[c] = stored[c].max;
  }
  *range = storedRange;
  filter->Reset();
  filter->SetMode(mode, step, char(flag));
  return true;
}

// 12 is version 4, count 2, application 2 and owner 4; 6 is mode, flag and step at 2 each; 10 is
// the flag 2 and two limits at 4. Two channels thus take 38 bytes plus the range and both ids.
RWspace k_ZoDataDesc::binaryStoreSize() const {
  RWspace size = 12 + range->binaryStoreSize() + 6;
  for (uint16_t c = 0; c < channelCount; ++c) size += channels[c].binaryStoreSize() + 10;
  return size;
}
