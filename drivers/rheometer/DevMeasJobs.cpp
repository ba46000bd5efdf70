// DevMeas: the device services behind the standalone-job layer (locks,
// sensor record, log, progress note). The instrument hooks are the models'.
#include <cmath>

#include "DevLog.h"
#include "DevMeas.h"
#include "DriverLibrary.h"
#include "Note.h"

namespace {

bool TakeMutex(HANDLE mutex) {
  if (!mutex) return false;
  DWORD r = WaitForSingleObject(mutex, INFINITE);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

}  // namespace

bool DevMeas::LockLocal() { return TakeMutex(m_localMutex); }
void DevMeas::UnlockLocal() { ReleaseMutex(m_localMutex); }
bool DevMeas::LockComm() { return TakeMutex(m_commMutex); }
void DevMeas::UnlockComm() { ReleaseMutex(m_commMutex); }

float DevMeas::MeasuringGap() const { return m_sensor.measuringGap; }

void DevMeas::SetCurrentGap(float gap) { m_sensor.currentGap = gap; }

void DevMeas::SetRadii(float r1, float r2) {
  m_radii.radius1 = r1;
  m_radii.radius2 = r2;
}

void DevMeas::ApplyJobSensor(const JobSensorSetting& setting) {
  rheo::SetSensorDefaults(m_sensor);
  m_sensor.flags =
      (m_sensor.flags & 0x00FFFFFFu) | (static_cast<uint32_t>(setting.sensorClass & 0xFF) << 24);
  m_sensor.stressFactor = setting.a;
  m_sensor.strainFactor = setting.m;
  if (setting.negativeM)
    m_sensor.flags |= rheo::kSensorGapDependent;
  else
    m_sensor.flags &= ~rheo::kSensorGapDependent;
  if (setting.setMeasuringGap) m_sensor.measuringGap = setting.measuringGap;
  m_sensor.currentGap = setting.currentGap;
  SetRadii(setting.r1, setting.r2);
}

void DevMeas::Log(const char* text) {
  if (m_logFlag && text) devlog::AppendLog(text);
}

const char* DevMeas::FullName() const { return DriverBuild().fullName; }

void DevMeas::BeginProgress(const char* text) {
  EndProgress();
  m_savedCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_note = new TNote(text);
}

void DevMeas::Progress(const char* text) {
  if (m_note) m_note->SetText(text);
}

void DevMeas::EndProgress() {
  if (m_note) {
    delete m_note;
    m_note = nullptr;
    SetCursor(m_savedCursor);
    m_savedCursor = nullptr;
  }
}
