// DevMeas: the device services behind the standalone-job layer (locks,
// sensor record, log, progress note). The instrument hooks are the models'.
#include <cmath>

#include "CommLock.h"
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
// The device's line and the line every driver shares together, as CommLock takes them.
bool DevMeas::LockComm() {
  bool line = false, comm = false;
  TakeLineAndComm(m_lineMutex, m_commMutex, &line, &comm);
  if (line && comm) return true;
  if (line) ReleaseMutex(m_lineMutex);
  if (comm) ReleaseMutex(m_commMutex);
  return false;
}
void DevMeas::UnlockComm() {
  ReleaseMutex(m_commMutex);
  ReleaseMutex(m_lineMutex);
}

float DevMeas::MeasuringGap() const { return Sensor().measuringGap; }

void DevMeas::SetCurrentGap(float gap) {
  ChangeSensor([gap](rheo::SensorRecord& r) { r.currentGap = gap; });
}

void DevMeas::SetRadii(float r1, float r2) {
  m_radii.radius1 = r1;
  m_radii.radius2 = r2;
}

// The job's sensor replaces the record in one hold (its text block stays).
void DevMeas::ApplyJobSensor(const JobSensorSetting& setting) {
  ChangeSensor([&](rheo::SensorRecord& r) {
    rheo::SetSensorDefaults(r);
    r.flags = (r.flags & 0x00FFFFFFu) | (static_cast<uint32_t>(setting.sensorClass & 0xFF) << 24);
    r.stressFactor = setting.a;
    r.strainFactor = setting.m;
    if (setting.negativeM)
      r.flags |= rheo::kSensorGapDependent;
    else
      r.flags &= ~rheo::kSensorGapDependent;
    if (setting.setMeasuringGap) r.measuringGap = setting.measuringGap;
    r.currentGap = setting.currentGap;
  });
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
