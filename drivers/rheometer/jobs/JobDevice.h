// What the job layer needs of its device object: the instrument hooks that a
// model overrides (defaults: nothing supported), the job limits, and the
// device services (acquisition, locks, time-outs, sensor record, log). The
// measuring-device class implements it for its JobLayer.
#pragma once

#include <cstdint>

// Job limits of a model (all 0 in the models of these drivers).
struct JobLimits {
  uint32_t storedJobs = 0;
  uint32_t elementsPerJob = 0;
  uint32_t dataPerJob = 0;
  uint32_t dataPerElement = 0;
  uint32_t measureElements = 0;  // types 50..199
  uint32_t liftElements = 0;     // type 300
  uint32_t graphicElements = 0;  // type 360
  uint32_t dumpElements = 0;     // type 350
};

// Sensor values of a job read back from the instrument, as the job layer
// resolved them from the job's first element.
struct JobSensorSetting {
  int32_t sensorClass = 0;
  float a = 1.0f;
  float m = 1.0f;          // never negative
  bool negativeM = false;  // sensor flag 0x100000
  bool setMeasuringGap = false;
  float measuringGap = 0.0f;
  float currentGap = 0.0f;
  float r1 = 0.0f, r2 = 0.0f;
};

class JobDevice {
 public:
  virtual ~JobDevice() = default;

  // ---- instrument hooks (job numbers are 1-based) ----
  virtual bool JobGetName(int32_t job, char* name /* k_list::kNameSize */) { return false; }
  virtual bool JobClear(int32_t job) { return false; }
  virtual bool JobStart(int32_t job) { return false; }
  virtual bool JobBreak() { return false; }
  virtual bool JobSave(int32_t job) { return false; }
  virtual bool JobUploadDone() { return true; }
  // The job to upload into; 0 or less: none.
  virtual int32_t JobSelectForUpload() { return 0; }
  virtual bool JobSetName(int32_t job, const char* name) { return false; }
  virtual bool JobPrepareRead() { return false; }
  virtual bool JobUploadElement(int32_t job, const char* text) { return false; }
  virtual int32_t JobGetElementCount(int32_t job) { return 0; }
  // Element `index` (-1 = the job's first, defining element) into `buffer`
  // of `size` bytes.
  virtual bool JobReadElement(int32_t job, int32_t index, char* buffer, int32_t size) {
    return false;
  }
  virtual int32_t JobGetDataCount() { return 0; }
  virtual int32_t JobGetExtractCount() { return 0; }
  virtual bool JobReadDataLine(char* buffer, int32_t size) { return false; }
  virtual bool JobReadExtractLine(char* buffer, int32_t size) { return false; }
  virtual int32_t JobGetElementType(const char* text) { return 0; }

  // ---- device services ----
  virtual JobLimits Limits() const = 0;
  virtual void SetAcquisition(bool on) = 0;
  // TvlCommunicLocal and TvlCommunic; Lock* returns false when the lock
  // could not be taken.
  virtual bool LockLocal() = 0;
  virtual void UnlockLocal() = 0;
  virtual bool LockComm() = 0;
  virtual void UnlockComm() = 0;
  // Port time-outs for a transfer (write, read ms) and back to normal.
  virtual void SetTransferTimeouts(int32_t writeMs, int32_t readMs) = 0;
  virtual void RestoreTimeouts() = 0;
  // Operation mode (5 = job running) and the run bit 0x20000000 of the state word.
  virtual int32_t OperationMode() const = 0;
  virtual void SetOperationMode(int32_t mode) = 0;
  virtual bool RunActive() const = 0;
  virtual void SetRunActive(bool on) = 0;
  // The instrument's firmware version as a number (100110, 201000, ...).
  virtual uint32_t FirmwareNumber() const = 0;
  // One instrument command without an operation name; false on failure.
  virtual bool Command(const char* command, char* reply, uint16_t length) = 0;
  // Sensor record.
  virtual float MeasuringGap() const = 0;
  virtual void SetCurrentGap(float gap) = 0;
  virtual void SetRadii(float r1, float r2) = 0;
  // Resets the sensor record to its defaults and applies `setting`.
  virtual void ApplyJobSensor(const JobSensorSetting& setting) = 0;
  // Communication log line (nothing when the log is off).
  virtual void Log(const char* text) = 0;
  // The driver's full name (caption of its message boxes).
  virtual const char* FullName() const = 0;

  // ---- progress (the device shows a note window and the wait cursor) ----
  virtual void BeginProgress(const char* text) {}
  virtual void Progress(const char* text) {}
  virtual void EndProgress() {}
};
