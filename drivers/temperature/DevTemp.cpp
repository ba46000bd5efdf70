/*
 * Common ground of the temperature devices: it answers the host's numbered value requests, offers
 * the serial settings, turns ramp steps into set points and corrects a set point by the host's
 * write table. The last set temperature is loaded from the descriptor at construction, kept in an
 * atomic member while the device exists and written back by the destructor. Derived classes supply
 * SetTemp, through which InitRamp and SetRampStepValue reach the device.
 */
#include "DevTemp.h"

#include <cstdio>
#include <cstring>

#include "TempDescriptor.h"
#include "TempPageHost.h"

DevTemp::DevTemp(DeviceDescriptor* descriptor, uint32_t capability9) : DevBase(descriptor) {
  SetCapabilities(capability9);
}

DevTemp::DevTemp(DeviceDescriptor* descriptor, uint16_t channel, uint32_t capability9)
    : DevBase(descriptor, channel) {
  SetCapabilities(capability9);
}

void DevTemp::SetCapabilities(uint32_t capability9) {
  m_flags1 = 0;
  m_flags2 = 0x20;
  m_flags4 = 0;
  m_flags9 = capability9;
  m_lastSetTemp = tempdesc::Get<float>(m_descriptor, tempdesc::kLastSetTemp);
}

// Hands the set point to the next object built on this descriptor, so the descriptor must outlive
// the device.
DevTemp::~DevTemp() { tempdesc::Set<float>(m_descriptor, tempdesc::kLastSetTemp, m_lastSetTemp); }

bool DevTemp::GetPortList(std::vector<std::string>* list) {
  if (!list) return false;
  for (int i = 1; i <= 16; ++i) list->push_back("COM" + std::to_string(i) + " ");
  list->push_back("REMOTE");
  return true;
}

bool DevTemp::GetBaudList(std::vector<std::string>* list) {
  if (!list) return false;
  list->push_back("4800");
  return true;
}

bool DevTemp::GetDefaultBaud(HWND comboBox) {
  LRESULT i = SendMessageA(comboBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("4800"));
  // Without a "4800" entry the box keeps its selection, and the call still returns true.
  if (i != CB_ERR) SendMessageA(comboBox, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  return true;
}

bool DevTemp::GetLineParams(DeviceDescriptor* d) {
  if (!d) return false;
  d->byteSize = 8;
  d->stopBits = 1;
  d->parity = 'N';
  d->flow = 0;
  return true;
}

bool DevTemp::GetLastSetTemp(float* kelvin) {
  if (kelvin) *kelvin = m_lastSetTemp;
  return true;
}

bool DevTemp::WrongInitState(const char* operation) {
  SetError(operation, kErrorWrongInitState, 0);
  return false;
}

const RampSegment* DevTemp::SelectedSegment() const {
  uint16_t n = m_selectedSegment;
  // Segments count from 1, so 0 means none selected and 1 is m_ramps[0].
  if (n == 0 || n > kRampSegments) return nullptr;
  return &m_ramps[n - 1];
}

bool DevTemp::SetValue(int32_t id, void* data, int32_t size) {
  bool result = DevBase::SetValue(id, data, size);
  // The base sees id 27 too, but the stop's result replaces the base's.
  if (id == 27) result = StopRegulation();
  return result;
}

bool DevTemp::GetValue(int32_t id, void* buffer, int32_t size) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  switch (id) {
    case 7: {
      // Nine packed bytes: a flag, then two 4-byte values at offsets 1 and 5, copied with memcpy
      // because they are unaligned.
      if (!buffer || size != 9) return false;
      out[0] = (m_descriptor->optionFlags & tempdesc::kSetPointFlag) ? 1 : 0;
      // The set point in use now, not the descriptor's copy of the last session.
      const float last = m_lastSetTemp;
      memcpy(out + 1, &last, 4);
      memcpy(out + 5, m_descriptor->TailBytes(tempdesc::kAfterSetTemp), 4);
      return true;
    }
    case 8: {
      if (!buffer || size != 9) return false;
      out[0] = (m_descriptor->optionFlags & tempdesc::kAlarmInUse) ? 1 : 0;
      memcpy(out + 1, m_descriptor->TailBytes(tempdesc::kAlarmLower), 4);
      memcpy(out + 5, m_descriptor->TailBytes(tempdesc::kAlarmUpper), 4);
      return true;
    }
    case 39:
      if (!buffer || size != 1) return false;
      out[0] = (m_state & state::kRegulation) ? 1 : 0;
      return true;
    default:
      return DevBase::GetValue(id, buffer, size);
  }
}

bool DevTemp::Exit() {
  m_state &= ~state::kInitialised;
  return true;
}

bool DevTemp::InitRamp(uint16_t number) {
  if (!DevBase::InitRamp(number)) return false;
  // Sends the device to the segment's start temperature. The index relies on the base having
  // refused a bad number. Calvex::InitRamp calls DevBase directly and so skips this set point.
  return SetTemp(m_ramps[number - 1].start);
}

// An answer bit is set only when its read succeeded, and no bit is cleared here. After a failed
// read the temperature becomes -500, while the time stays as it was.
void DevTemp::GetData(DevGetDataRecord* record) {
  if (!record) return;
  if (record->request[0] & 0x10) {
    float seconds = 0.0f;
    if (GetTime(&seconds)) {
      record->time = seconds;
      record->answer[0] |= 0x10;
    }
  }
  if (record->request[0] & 0x08) {
    float kelvin = kNoTemperature;
    if (GetTemp(&kelvin, 0, 1)) {
      record->temperature0 = kelvin;
      record->answer[0] |= 0x08;
    } else {
      record->temperature0 = kNoTemperature;
    }
  }
}

bool DevTemp::SetRampStepValue(float value) {
  const RampSegment* s = SelectedSegment();
  if (!s) return false;
  // A segment that drives another quantity counts as done, with no set point sent.
  if (!(s->flags & kRampTemperature)) return true;
  return SetTemp(value);
}

float DevTemp::InterpolateWriteOffset(float kelvin, char table) {
  m_lastWriteOffset = 0.0f;
  uint32_t bit;
  if (table == 'L' || table == 'l')
    bit = tempdesc::kWriteTableL;
  else if (table == 'U' || table == 'u')
    bit = tempdesc::kWriteTableU;
  else
    return kelvin;
  if (!(m_descriptor->optionFlags & bit)) return kelvin;

  // The count comes from the host: ReadWriteTable keeps it within the table.
  const tempdesc::WriteTable t = tempdesc::ReadWriteTable(m_descriptor, table);
  float offset = 0.0f;
  if (t.count == 1) {
    offset = t.offsets[0];
  } else if (t.count >= 2) {
    int lo = -1, hi = -1;
    for (int i = 0; i < t.count; ++i) {
      // Finds the nearest entries at or below and at or above kelvin, whatever the table's order.
      // An exact hit makes lo equal hi, which is handled apart because the slope would divide by
      // zero.
      if (t.temps[i] <= kelvin && (lo < 0 || t.temps[i] > t.temps[lo])) lo = i;
      if (t.temps[i] >= kelvin && (hi < 0 || t.temps[i] < t.temps[hi])) hi = i;
    }
    // Outside the table the end entry's offset is held. Between entries it is linear: offsets 1 at
    // 300 and 3 at 400 give 2 at 350, so 352 is returned.
    if (lo < 0)
      offset = t.offsets[0];
    else if (hi < 0)
      offset = t.offsets[t.count - 1];
    else if (lo == hi)
      offset = t.offsets[lo];
    else
      offset = t.offsets[lo] + (t.offsets[hi] - t.offsets[lo]) / (t.temps[hi] - t.temps[lo]) *
                                   (kelvin - t.temps[lo]);
  }
  m_lastWriteOffset = offset;
  return kelvin + offset;
}
