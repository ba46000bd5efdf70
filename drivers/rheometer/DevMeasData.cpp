// DevMeas: hand-over of the published data set to the host (DevGetData), the
// oscillation restart and the current wave.
#include <cstring>
#include <optional>

#include "DevMeas.h"
#include "Locks.h"
#include "RheometerDescriptor.h"

using namespace rheo;

namespace {

// Holds TvlDataAccess for a scope.
class DataLock {
 public:
  explicit DataLock(HANDLE m) : m_mutex(m) { WaitForSingleObject(m_mutex, INFINITE); }
  ~DataLock() { ReleaseMutex(m_mutex); }

 private:
  HANDLE m_mutex;
};

}  // namespace

void DevMeas::GetData(DevGetDataRecord* r) {
  if (!Acquiring() || !r) {
    Sleep(1);
    return;
  }
  // Wait for the poll to publish, but not for ever: the host may stop
  // calling DevSupervisor or switch acquisition off meanwhile. The mark is
  // looked at again under TvlDataAccess: a reset of the time or the angle on
  // another thread may have taken the data set back in between.
  DWORD start = GetTickCount();
  std::optional<DataLock> lock;
  while (!lock) {
    while (!m_current.newData) {
      if (!Acquiring() || GetTickCount() - start >= m_handOverTimeout) return;
      Sleep(0);
    }
    lock.emplace(m_dataMutex);
    if (!m_current.newData) lock.reset();
  }
  t_corrdataset& d = m_current;
  const uint32_t* req = r->request;
  uint32_t* ans = r->answer;

  r->state = d.state;
  r->checkFlags = d.checkFlags;
  r->reservedWord = d.reserved0;
  r->minusOneWord = d.minusOne;
  if (req[3] & 0x1) ans[3] |= 0x1;

  // Word 0.
  if ((req[0] & 0x4) && !IsMissing(d.torque)) {
    r->torque = d.torque;
    r->scatterTorque = d.scatter[kScTorque];
    ans[0] |= 0x4;
  }
  if ((req[0] & 0x2) && !IsMissing(d.speed)) {
    r->speed = d.speed;
    r->scatterSpeed = d.scatter[kScSpeed];
    ans[0] |= 0x2;
  }
  if ((req[0] & 0x1) && !IsMissing(d.angle)) {
    r->angle = d.angle;
    r->scatterAngle = d.scatter[kScAngle];
    ans[0] |= 0x1;
  }
  if (req[0] & 0x200) {
    if (IsMissing(d.oscValue)) {
      r->oscillationValue = MinusNan();
      r->scatterOscillationValue = 0.0f;
    } else {
      r->oscillationValue = d.oscValue;
      r->scatterOscillationValue = d.scatter[kScOscValue];
    }
    ans[0] |= 0x200;
  }
  if ((req[0] & 0x10) && !IsMissing(d.time)) {
    r->time = d.time;
    ans[0] |= 0x10;
  }
  if (req[0] & 0x8) {
    bool have = !IsMissing(d.temp0);
    r->temperature0 = have ? d.temp0 : -500.0f;
    r->scatterTemperature0 = have ? d.scatter[kScTemp0] : 0.0f;
    ans[0] |= 0x8;
  }
  if (req[0] & 0x100) {
    bool have = !IsMissing(d.temp1);
    r->temperature1 = have ? d.temp1 : -500.0f;
    r->scatterTemperature1 = have ? d.scatter[kScTemp1] : 0.0f;
    ans[0] |= 0x100;
  }

  // Word 2.
  const uint32_t devFlags = m_descriptor->deviceFlags;
  if (req[2] & 0x1) {
    r->motorTemperature =
        ((devFlags & kDevMotorTemperature) && !IsMissing(d.motorTemp)) ? d.motorTemp : -500.0f;
    ans[2] |= 0x1;
  }
  if ((req[2] & 0x2) && (devFlags & kDevNormalForce) && !IsMissing(d.normalForce)) {
    r->normalForce = d.normalForce;
    r->scatterNormalForce = d.scatter[kScNormalForce];
    ans[2] |= 0x2;
  }
  if ((req[2] & 0x10) && *m_descriptor->TailBytes(kSecondAnalogInput) != 0) {
    r->secondAnalog = d.analog2;
    ans[2] |= 0x10;
  }
  if (req[2] & 0x4) {
    r->temperature2 = m_externalTemperature ? d.temp2 : -500.0f;
    r->scatterTemperature2 = m_externalTemperature ? d.scatter[kScTemp2] : 0.0f;
    ans[2] |= 0x4;
  }
  if ((req[2] & 0x8) && (devFlags & kDevCurrentGap) && !IsMissing(d.gap)) {
    r->gap = d.gap;
    r->scatterGap = d.scatter[kScGap];
    ans[2] |= 0x8;
  }

  // Word 1: only with an oscillation result.
  if (!IsMissing(d.phase)) {
    auto answer = [&](uint32_t bit, float& field, float value, float* scatterField, float scatter) {
      if (!(req[1] & bit)) return;
      field = value;
      if (scatterField) *scatterField = scatter;
      ans[1] |= bit;
    };
    answer(0x40, r->frequency, d.frequency, nullptr, 0.0f);
    answer(0x1, r->rawPhase, d.rawPhase, &r->scatterRawPhase, d.resultScatter[kRsRawPhase]);
    answer(0x2, r->phaseAngle, d.phase, &r->scatterPhaseAngle, d.resultScatter[kRsPhase]);
    answer(0x4, r->stressAmplitude, d.stress, &r->scatterStress, d.resultScatter[kRsStress]);
    answer(0x8, r->strainAmplitude, d.strain, &r->scatterStrain, d.resultScatter[kRsStrain]);
    if (req[0] & 0x200) {
      r->oscillationValue = d.oscValue;
      r->scatterOscillationValue = d.scatter[kScOscValue];
    }
    answer(0x10, r->storageModulus, d.storage, &r->scatterStorageModulus,
           d.resultScatter[kRsStorage]);
    answer(0x20, r->lossModulus, d.loss, &r->scatterLossModulus, d.resultScatter[kRsLoss]);
    if (req[1] & 0x2000) {
      if (d.points > 0) {
        int blocks = d.blocks > kMaxBlocks ? kMaxBlocks : d.blocks;
        r->pointsPerBlock = d.points;
        r->blockCount = static_cast<uint16_t>(blocks);
        for (int i = 0; i < blocks; ++i) {
          r->firstArrays[i] = nullptr;
          r->secondArrays[i] = nullptr;
          if (d.first[i]) {
            r->firstArrays[i] = new float[d.points];
            memcpy(r->firstArrays[i], d.first[i], sizeof(float) * static_cast<size_t>(d.points));
          }
          if (d.second[i]) {
            r->secondArrays[i] = new float[d.points];
            memcpy(r->secondArrays[i], d.second[i], sizeof(float) * static_cast<size_t>(d.points));
          }
        }
      } else {
        r->pointsPerBlock = 0;
        r->firstArrays[0] = nullptr;
        r->secondArrays[0] = nullptr;
      }
      ans[1] |= 0x2000;
    }
    r->resultObject = d.result;
    d.result = nullptr;
    memcpy(r->furtherResults, d.furtherResults, sizeof r->furtherResults);
  }

  memcpy(r->reservedWords, d.reservedWords, sizeof r->reservedWords);
  d.newData = false;
  d.checkFlags = 0;
  d.reserved0 = 0;
}

bool DevMeas::StartOscAcquisition() {
  {
    // Decided where the poll restarts the oscillation: between the stop and
    // the new start of its amplitude restart no oscillation bit is set.
    MutexHold local(m_localMutex);
    if (!(m_state & rstate::kOscillating)) return false;
    m_oscRestart = true;
  }
  DWORD start = GetTickCount();
  while (m_oscRestart) {
    if (GetTickCount() - start >= m_handOverTimeout) {
      // Nobody polls: take the request back rather than leave it to a
      // poll that may come much later.
      m_oscRestart = false;
      return false;
    }
    Sleep(0);
  }
  return true;
}

bool DevMeas::GetCurrentWave(float** values, int32_t* count) {
  if (!values || !count) return false;
  const std::vector<float> wave = m_currentWave.Copy();
  if (wave.empty()) return false;
  float* copy = new float[wave.size()];
  memcpy(copy, wave.data(), sizeof(float) * wave.size());
  *values = copy;
  *count = static_cast<int32_t>(wave.size());
  return true;
}
