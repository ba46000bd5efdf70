// Standalone jobs of the measuring-device layer: the host composes a job as
// element texts, the layer checks it against the model's limits, uploads,
// starts and breaks it, reads stored jobs, job data lines and extracts back,
// and parses job data lines into the host's DevGetDataRecord. Every
// instrument step is a hook of the JobDevice.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "DriverRecords.h"
#include "ElmDefinition.h"
#include "JobDevice.h"
#include "TextList.h"

class JobLayer {
 public:
  static constexpr int kJobLists = 25;
  static constexpr int32_t kNoModule = 9999;
  static constexpr int32_t kJobMode = 5;
  static constexpr int32_t kLineSize = 10240;
  // Host buffers of DevGetJobNames and DevGetExtractFileName carry no size;
  // the exports pass these capacities, which the host's buffers must hold.
  static constexpr size_t kJobNamesCapacity = 24 * k_list::kNameSize + 1;
  static constexpr size_t kExtractNameCapacity = MAX_PATH;

  explicit JobLayer(JobDevice& device);

  bool ResetJob();
  bool SetJobElement(const char* text);
  // Next element of job list 0 as a new array (freed by the host with
  // DevDelArray); false at the end.
  bool GetJobElement(char** text);
  // [0] = count, then the distinct module numbers of the job data, in order.
  bool GetJobUsedElements(int32_t** modules);
  bool GetJobData(uint32_t module, DevGetDataRecord* record, k_RWElmDefinition* definition);
  bool CheckJob();
  bool SendJob();
  bool GetJobNames(char* buffer, size_t capacity);
  bool StartJob(int32_t index);
  bool BreakJob();
  bool ReadJob(int32_t index);
  bool ReadJobData();
  bool ReadExtracts();
  bool GetExtractFileName(char* buffer, size_t capacity);

  // Called by the acquisition poll while a job runs: one data line arrived.
  void AddJobDataLine(const char* line) { m_data.Append(line); }

  // Longest waits: for the first data line after a start, for the job to
  // end after a break (10 s), and for a new line in GetJobData.
  void SetStartWait(DWORD ms) { m_startWait = ms; }
  void SetBreakWait(DWORD ms) { m_breakWait = ms; }
  void SetDataWait(DWORD ms) { m_dataWait = ms; }

  k_list& Job(int i) { return m_jobs[i]; }
  k_list& Data() { return m_data; }
  k_list& Extracts() { return m_extracts; }
  int32_t LastModule() const { return m_lastModule; }

 private:
  struct TransferScope;  // lock, time-outs and progress of a transfer sequence
  struct StoredJob {
    std::string name;
    std::vector<std::string> elements;
  };
  // The stored job's name and elements (indices -1 .. n-1; none for a job
  // without a name unless `elementsOfNamelessJob`), read through the hooks.
  StoredJob ReadStoredJob(int32_t job, bool elementsOfNamelessJob);
  // Up to `n` lines through the hook (caller holds TvlCommunic), with the progress note.
  std::vector<std::string> ReadLines(int32_t n, bool (JobDevice::*readLine)(char*, int32_t));
  void ApplyFirstElementSensor();
  void UpdateGapFromData();
  bool ParseLine(const char* line, int32_t type, DevGetDataRecord* record,
                 k_RWElmDefinition* definition);
  bool ParseHeader(const char* line, k_RWElmDefinition* definition);
  // Waits (pumping messages) until `done` holds or `ms` passed; false on time-out.
  template <class F>
  static bool WaitFor(F done, DWORD ms);
  void LogLine(const char* format, ...);

  JobDevice& m_device;
  k_list m_jobs[kJobLists];
  k_list m_data;
  k_list m_extracts;
  // The extract list's cursor is the extract cursor: the first line of the
  // next extract GetExtractFileName hands out.
  std::atomic<int32_t> m_lastModule{kNoModule};
  // Held while an extract is handed out (its lines taken, job list 0 and the
  // job data list filled from it) and while a read-back puts in the extracts
  // and the stored jobs, so each comes whole.
  std::mutex m_extractHandOut;
  DWORD m_startWait = 30000;
  DWORD m_breakWait = 10000;
  DWORD m_dataWait = 30000;
};
