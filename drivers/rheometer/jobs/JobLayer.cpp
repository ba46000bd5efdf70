/*
 * Keeps one working job, its data lines and the stored jobs in text lists, and moves them between
 * host and instrument through the JobDevice hooks. Job list 0 is the working job: the host or a
 * read-back fills it, and SendJob checks and uploads it. Data lines arrive from the running job, a
 * read-back or an extract, and GetJobData hands them out one at a time as parsed records. Its
 * cursor depends on the last module asked for, so methods that refill the data list also reset
 * that module. ReadExtracts has to run before GetExtractFileName can hand out an extract.
 */
#include "JobLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <language/Language.h>

namespace {

// Numbers within one field are separated by blanks, so the fields themselves need a separator that
// is not a blank.
constexpr char kFieldSeparator = '\x01';

// A text longer than the buffer is cut to kTextSize - 1 characters, and a formatting error gives
// an empty string.
std::string Format(const char* format, ...) {
  char buffer[k_RWElmDefinition::kTextSize];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buffer);
}

// Returns at least one field, even for an empty line, so callers may use index 0 unchecked. Empty
// fields are kept so that later ones hold their position: "a", separator, separator, "b" gives
// "a", "", "b".
std::vector<std::string> SplitFields(const char* line) {
  std::vector<std::string> fields;
  const char* p = line;
  for (;;) {
    const char* end = strchr(p, kFieldSeparator);
    if (!end) {
      fields.emplace_back(p);
      return fields;
    }
    fields.emplace_back(p, static_cast<size_t>(end - p));
    p = end + 1;
  }
}

// The conversion is byte for byte, so the result has the length of the input and no terminator
// needs converting.
std::string OemToAnsi(const std::string& text) {
  if (text.empty()) return text;
  std::string out(text.size(), '\0');
  OemToCharBuffA(text.c_str(), out.data(), static_cast<DWORD>(text.size()));
  return out;
}

// Empties the calling thread's whole message queue, not just one message. Window procedures run
// inside this call, so code that waits through it can be re-entered.
void PumpOnce() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ParseLine picks the line layout by this test and IsRotationType. A type in neither, such as 52,
// ends in its message box, so a new type needs an entry here or there as well as a matching
// layout.
bool IsOscillationType(int32_t t) {
  switch (t) {
    case 50:
    case 51:
    case 53:
    case 54:
    case 57:
    case 58:
    case 60:
    case 61:
      return true;
    default:
      return t >= 65 && t <= 68;
  }
}

bool IsRotationType(int32_t t) {
  return t == 90 || t == 91 || (t >= 100 && t <= 112) || (t >= 120 && t <= 122);
}

constexpr float kKelvinOffset = 273.15f;

}  // namespace

// The condition is tested before the clock, so it is tried at least once even with a wait of 0 ms.
// Conditions must tolerate being called about every millisecond, and messages are dispatched
// between the calls.
template <class F>
bool JobLayer::WaitFor(F done, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    // The unsigned difference stays right when the tick counter wraps: start 0xFFFFFFF0 and now
    // 0x10 give 0x20, that is 32 ms.
    if (GetTickCount() - start >= ms) return false;
    PumpOnce();
    Sleep(1);
  }
}

// Lock, time-outs and progress of one transfer sequence; undone in reverse
// order on every path.
struct JobLayer::TransferScope {
  TransferScope(JobDevice& device, const char* firstNote) : d(device) {
    if (firstNote) {
      d.BeginProgress(firstNote);
      progress = true;
    }
    // The lock may fail, so users of the scope must test `locked` before talking to the
    // instrument. Progress has already begun by then and is ended by its own flag, whether or not
    // the lock was taken.
    locked = d.LockLocal();
    if (locked) d.SetTransferTimeouts(2500, 2500);
  }
  ~TransferScope() {
    if (locked) {
      d.RestoreTimeouts();
      d.UnlockLocal();
    }
    if (progress) d.EndProgress();
  }
  JobDevice& d;
  bool locked = false;
  bool progress = false;
};

JobLayer::JobLayer(JobDevice& device) : m_device(device) {}

// A line is cut to 511 characters before it reaches the device's log.
void JobLayer::LogLine(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  m_device.Log(buffer);
}

// ---- job list 0 ----------------------------------------------------------------------------

bool JobLayer::ResetJob() {
  m_jobs[0].Clear();
  return true;
}

// Appends to whatever list 0 holds, so a new job has to begin with ResetJob.
bool JobLayer::SetJobElement(const char* text) {
  m_jobs[0].Append(text);
  return true;
}

bool JobLayer::GetJobElement(char** text) {
  // Tested before the cursor moves, so a call without a destination does not use up an element.
  if (!text) return false;
  std::string element;
  if (!m_jobs[0].Next(&element)) return false;
  char* copy = new char[element.size() + 1];
  memcpy(copy, element.c_str(), element.size() + 1);
  *text = copy;
  return true;
}

bool JobLayer::GetJobUsedElements(int32_t** modules) {
  if (!modules) return false;
  uint32_t room = m_device.Limits().elementsPerJob;
  // One slot more than the limit, for the count in front. The entries are zeroed, so unused ones
  // at the end read as 0.
  int32_t* array = new int32_t[room + 1]();
  int32_t count = 0;
  for (const std::string& line : m_data.Texts()) {
    int job = 0, index = 0, type = 0;
    if (sscanf(line.c_str(), "%i %i %i", &job, &index, &type) != 3) continue;
    int32_t module = index + 1;
    bool listed = std::find(array + 1, array + 1 + count, module) != array + 1 + count;
    // Data lines carry a zero-based index, modules count from 1. Lines starting "3 0 50", "3 0
    // 50", "3 2 90" give the array 2, 1, 3. Modules beyond the room are dropped, not reported.
    if (!listed && static_cast<uint32_t>(count) < room) array[1 + count++] = module;
  }
  m_data.Rewind();
  array[0] = count;
  *modules = array;
  return true;
}

// ---- check and upload ----------------------------------------------------------------------

bool JobLayer::CheckJob() {
  // The checks stop at the first violation, so the user sees one message at a time. An empty job
  // passes, while with a limit of 0 the first element already fails.
  const JobLimits limits = m_device.Limits();
  uint32_t elements = 0, measure = 0, lift = 0, dump = 0, graphic = 0;
  int64_t dataSum = 0;
  std::string message;
  for (const std::string& text : m_jobs[0].Texts()) {
    ++elements;
    if (elements > limits.elementsPerJob) {
      message = Format(LangGetText("No more than %i elements allowed", 1), limits.elementsPerJob);
      break;
    }
    int32_t type = m_device.JobGetElementType(text.c_str());
    if (type == 0) {
      // The counter has already been raised for this element, so the message numbers elements from
      // 0.
      message = Format(LangGetText("Type of element %i is unknown", 1), elements - 1);
      break;
    }
    const char* kindName = nullptr;
    uint32_t kindCount = 0, kindLimit = 0;
    if (type >= 50 && type <= 199) {
      kindName = "measure";
      kindCount = ++measure;
      kindLimit = limits.measureElements;
    } else if (type == 300) {
      kindName = "lift";
      kindCount = ++lift;
      kindLimit = limits.liftElements;
    } else if (type == 350) {
      kindName = "data dump";
      kindCount = ++dump;
      kindLimit = limits.dumpElements;
    } else if (type == 360) {
      kindName = "graphic";
      kindCount = ++graphic;
      kindLimit = limits.graphicElements;
    }
    // Types outside the four kinds leave kindName null and count only towards the total number of
    // elements.
    if (kindName && kindCount > kindLimit) {
      message = Format(LangGetText("No more than %i %s elements allowed", 1), kindLimit,
                       LangGetText(kindName, 1));
      break;
    }
    const char* data = strstr(text.c_str(), "DATACOUNT:");
    if (data) {
      // Skips the 10 characters of the key: "DATACOUNT:250" gives 250. An element without the key
      // adds nothing to the job's sum.
      long n = strtol(data + 10, nullptr, 10);
      if (n > static_cast<long>(limits.dataPerElement)) {
        message = Format(LangGetText("No more than %i data entries per element allowed", 1),
                         limits.dataPerElement);
        break;
      }
      // Summed in 64 bits so that many large counts cannot overflow before the comparison with the
      // job limit.
      dataSum += n;
      if (dataSum > static_cast<int64_t>(limits.dataPerJob)) {
        message = Format(LangGetText("No more than %i data entries per job allowed", 1),
                         limits.dataPerJob);
        break;
      }
    }
  }
  if (message.empty()) return true;
  MessageBoxA(nullptr, message.c_str(), LangGetText("Upload", 1),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return false;
}

bool JobLayer::SendJob() {
  if (!CheckJob()) return false;
  // Acquisition is stopped only after the check has passed, so the failed check above can return
  // without switching it back on. From here on each way out must do so.
  m_device.SetAcquisition(false);
  int32_t job = m_device.JobSelectForUpload();
  if (job <= 0) {
    // The model offers no job to upload into: nothing to do, and that is done.
    m_device.SetAcquisition(true);
    return true;
  }
  bool ok = false;
  {
    TransferScope scope(m_device, LangGetText("Initializing job upload...", 1));
    if (scope.locked) {
      m_device.Progress(LangGetText("Changing communication parameters...", 1));
      m_device.Progress(LangGetText("Clearing selected job...", 1));
      ok = m_device.JobClear(job);
      // The call stands before `&& ok`, so the name is set even when clearing failed, while the
      // earlier failure is kept.
      ok = m_device.JobSetName(job, m_jobs[0].Name().c_str()) && ok;
      m_device.Progress(LangGetText("Uploading elements...", 1));
      m_jobs[0].Rewind();
      std::string text;
      // Stops at the first element the instrument refuses. The job is then not saved, and SendJob
      // returns false.
      for (bool more = m_jobs[0].Next(&text); more && ok; more = m_jobs[0].Next(&text))
        ok = m_device.JobUploadElement(job, text.c_str());
      m_device.Progress(LangGetText("Saving the job...", 1));
      if (ok) ok = m_device.JobSave(job);
      // Called after a failed upload too, so that the device can finish the sequence. It can turn
      // success into failure but not the reverse.
      ok = m_device.JobUploadDone() && ok;
    }
  }
  // Stands outside the block so that the scope has restored the time-outs and released the lock
  // before acquisition resumes.
  m_device.SetAcquisition(true);
  return ok;
}

// Writes zero-terminated names one after another, closed by an extra zero byte. They come from the
// stored-job lists that ReadExtracts fills, without asking the instrument. Names "A", "" and "B"
// take 7 bytes: A, 0, blank, 0, B, 0, 0.
bool JobLayer::GetJobNames(char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return false;
  uint32_t count = std::min<uint32_t>(m_device.Limits().storedJobs, kJobLists - 1);
  size_t used = 0;
  for (uint32_t j = 1; j <= count; ++j) {
    std::string name = m_jobs[j].Name();
    // An empty name would put two zero bytes in a row, which the reader takes for the end of the
    // list.
    if (name.empty()) name = " ";
    size_t n = name.size();
    if (used + n + 1 + 1 > capacity) break;  // keeps room for the closing zero byte
    memcpy(buffer + used, name.c_str(), n + 1);
    used += n + 1;
  }
  buffer[used] = 0;
  return true;
}

// ---- start and break -----------------------------------------------------------------------

void JobLayer::UpdateGapFromData() {
  // The sensor record's gap is the fallback. It stays in use for firmware up to 100109, for an
  // empty data list and for a first line whose first field lacks the twelve numbers. Otherwise the
  // twelfth number counts, times 1000: 0.5 becomes 500.
  float gap = m_device.MeasuringGap();
  std::string first;
  if (m_device.FirmwareNumber() > 100109 && m_data.First(&first)) {
    std::string field = SplitFields(first.c_str())[0];
    int v[10];
    unsigned int substance = 0;
    float lineGap = 0.0f;
    if (sscanf(field.c_str(), "%i %i %i %i %i %i %i %i %i %i %u %f", &v[0], &v[1], &v[2], &v[3],
               &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &substance, &lineGap) == 12)
      gap = lineGap * 1000.0f;
  }
  m_device.SetCurrentGap(gap);
}

bool JobLayer::StartJob(int32_t index) {
  if (index < 0) return false;
  m_device.SetAcquisition(false);
  // Lines of an earlier job must be gone before the start, or they would end the wait for the
  // first line at once and supply the wrong gap.
  m_data.Clear();
  m_lastModule = kNoModule;
  bool ok = m_device.JobStart(index + 1);
  if (ok) {
    // Run bit and mode are set before acquisition resumes, because the wait below and GetJobData
    // take any mode other than kJobMode to mean that the job has ended.
    m_device.SetRunActive(true);
    m_device.SetOperationMode(kJobMode);
    m_device.SetAcquisition(true);
    // Bounded: an instrument that never sends a line must not hang the host.
    WaitFor([&] { return !m_data.Empty() || m_device.OperationMode() != kJobMode; }, m_startWait);
    // A time-out does not make the start fail: with no line received, the gap falls back to the
    // measuring gap. If the mode has already changed, the gap is left alone.
    if (m_device.OperationMode() == kJobMode) UpdateGapFromData();
  }
  // Also reached after a failed start, where acquisition is still off.
  m_device.SetAcquisition(true);
  return ok;
}

bool JobLayer::BreakJob() {
  // Without a running job there is nothing to break, and the result is false. The mode is not
  // changed here: true means that it was seen to leave kJobMode within the wait.
  if (m_device.OperationMode() != kJobMode || !m_device.JobBreak()) return false;
  return WaitFor([&] { return m_device.OperationMode() != kJobMode; }, m_breakWait);
}

// ---- reading back --------------------------------------------------------------------------

std::vector<std::string> JobLayer::ReadLines(int32_t n,
                                             bool (JobDevice::*readLine)(char*, int32_t)) {
  std::vector<std::string> lines;
  std::vector<char> line(kLineSize);
  // The first line that cannot be read ends the loop, so the result may hold fewer than `n` lines.
  // Nothing is read when `n` is 0 or less.
  for (int32_t i = 0; i < n; ++i) {
    line[0] = 0;
    if (!(m_device.*readLine)(line.data(), kLineSize)) break;
    line[kLineSize - 1] = 0;
    lines.emplace_back(line.data());
    if (i % 10 == 0)
      m_device.Progress(Format(LangGetText("%.1f%% done", 1), 100.0 * i / n).c_str());
  }
  return lines;
}

JobLayer::StoredJob JobLayer::ReadStoredJob(int32_t job, bool elementsOfNamelessJob) {
  StoredJob stored;
  char name[k_list::kNameSize] = {};
  // The result is not tested: if the hook leaves the zeroed buffer alone, the job counts as
  // nameless.
  m_device.JobGetName(job, name);
  name[k_list::kNameSize - 1] = 0;
  stored.name = name;
  if (stored.name.empty() && !elementsOfNamelessJob) return stored;
  std::vector<char> buffer(kLineSize);
  int32_t n = m_device.JobGetElementCount(job);
  // Starts at -1 to fetch the defining element, even when the count is 0. With n = 2 the indices
  // are -1, 0 and 1, so three texts are stored. The defining one comes first, where
  // ApplyFirstElementSensor looks for it.
  for (int32_t i = -1; i < n; ++i) {
    buffer[0] = 0;
    if (!m_device.JobReadElement(job, i, buffer.data(), kLineSize)) break;
    buffer[kLineSize - 1] = 0;
    stored.elements.emplace_back(buffer.data());
  }
  return stored;
}

void JobLayer::ApplyFirstElementSensor() {
  k_RWElmDefinition definition;
  std::string first;
  m_jobs[0].First(&first);
  definition.SetText(first.c_str());
  int32_t sensorClass = 0;
  float gap = 1e-6f, a = 1.0f, m = 1.0f, r1 = 0.0f, r2 = 0.0f;
  definition.ReadInt("SENSORCLASS", &sensorClass);
  definition.ReadReal("SENSORGAP", &gap);
  definition.ReadReal("SENSORA", &a);
  definition.ReadReal("SENSORM", &m);
  definition.ReadReal("SENSORR1", &r1);
  definition.ReadReal("SENSORR2", &r2);
  // Class 1 flips the sign before magnitude and sign are split: SENSORM 2 becomes -2 and is passed
  // on as m = 2 with negativeM set.
  if (sensorClass == 1) m = -m;
  JobSensorSetting s;
  s.sensorClass = sensorClass;
  s.a = a;
  s.negativeM = m < 0.0f;
  s.m = s.negativeM ? -m : m;
  // A gap of 0 or below sets the measuring gap only together with a negative m, and then by its
  // magnitude. With gap -0.5 and m = 1 the measuring gap stays unset, while currentGap still
  // receives -0.5.
  if (s.negativeM || gap > 0.0f) {
    s.setMeasuringGap = true;
    s.measuringGap = std::fabs(gap);
  }
  s.currentGap = gap;
  s.r1 = r1;
  s.r2 = r2;
  m_device.ApplyJobSensor(s);
}

bool JobLayer::ReadJob(int32_t index) {
  if (index < 0) return false;
  int32_t job = index + 1;
  {
    // No note of its own, since ReadJobData calls this inside its own progress. LockLocal is then
    // taken a second time on the same thread, so it has to allow nesting.
    TransferScope scope(m_device, nullptr);
    if (!scope.locked) return false;
    StoredJob stored = ReadStoredJob(job, true);
    m_jobs[0].Assign(stored.name, stored.elements);
  }
  ApplyFirstElementSensor();
  return true;
}

bool JobLayer::ReadJobData() {
  bool result = false;
  TransferScope scope(m_device, LangGetText("Initialize data reading...", 1));
  // Leaves before the lists are cleared, so a failed lock keeps the job and data read earlier.
  if (!scope.locked) return false;
  m_jobs[0].Clear();
  m_data.Clear();
  m_device.JobPrepareRead();
  // TvlCommunic is held only while the lines are read. If it cannot be taken, the data list stays
  // empty and the result is false.
  if (m_device.LockComm()) {
    m_data.Assign(ReadLines(m_device.JobGetDataCount(), &JobDevice::JobReadDataLine));
    m_device.UnlockComm();
  }
  m_lastModule = kNoModule;
  m_device.Progress(LangGetText("Reading corresponding job...", 1));
  std::string first;
  if (m_data.First(&first)) {
    int job = 0;
    // The first number of a data line is the 1-based job, while ReadJob takes an index from 0: "3
    // 0 50" calls ReadJob(2), which reads job 3. A job number of 0 gives -1, which ReadJob
    // refuses.
    if (sscanf(first.c_str(), "%i", &job) == 1 && ReadJob(job - 1)) {
      result = true;
      m_device.Progress(LangGetText("Updating sensor information...", 1));
      k_RWElmDefinition definition;
      std::string head;
      m_jobs[0].First(&head);
      definition.SetText(head.c_str());
      float r1 = 0.0f, r2 = 0.0f;
      definition.ReadReal("SENSORR1", &r1);
      definition.ReadReal("SENSORR2", &r2);
      m_device.SetRadii(r1, r2);
      // Has to follow ReadJob, which passed the job's SENSORGAP to the device as current gap; the
      // gap from the data line is meant to replace it.
      UpdateGapFromData();
    }
  }
  return result;
}

bool JobLayer::ReadExtracts() {
  m_device.SetAcquisition(false);
  {
    TransferScope scope(m_device, LangGetText("Initialize extract reading...", 1));
    if (scope.locked) {
      m_device.JobPrepareRead();
      // The extracts and the stored jobs are put in together once all are
      // read, the extract cursor at the first line: an extract handed out
      // meanwhile comes whole from the lists read before.
      std::vector<std::string> extracts;
      if (m_device.LockComm()) {
        extracts = ReadLines(m_device.JobGetExtractCount(), &JobDevice::JobReadExtractLine);
        m_device.UnlockComm();
      }
      m_device.Progress(LangGetText("Reading all jobs...", 1));
      // List 0 is the working job, which leaves kJobLists - 1 = 24 lists for stored jobs, whatever
      // the model's limit says.
      uint32_t count = std::min<uint32_t>(m_device.Limits().storedJobs, kJobLists - 1);
      std::vector<StoredJob> stored;
      for (uint32_t j = 1; j <= count; ++j)
        stored.push_back(ReadStoredJob(static_cast<int32_t>(j), false));
      // Taken only after all instrument reading is done, so GetExtractFileName is not held up by
      // the transfer, just by the exchange of the lists.
      std::lock_guard<std::mutex> hold(m_extractHandOut);
      for (uint32_t j = 1; j <= count; ++j)
        m_jobs[j].Assign(stored[j - 1].name, stored[j - 1].elements);
      m_extracts.Assign(extracts);
    }
  }
  m_device.SetAcquisition(true);
  return true;
}

bool JobLayer::GetExtractFileName(char* buffer, size_t capacity) {
  std::lock_guard<std::mutex> hold(m_extractHandOut);
  uint32_t count = std::min<uint32_t>(m_device.Limits().storedJobs, kJobLists - 1);
  // The lines of the extract at the cursor, taken in one hold: the number at
  // their start is that of the cursor line's extract. The numbers of an
  // extract line are decimal, also with leading zeros ("08" is 8), wherever
  // they are read.
  auto sameExtract = [](const std::string& first, const std::string& line) {
    return strtol(line.c_str(), nullptr, 10) == strtol(first.c_str(), nullptr, 10);
  };
  std::string cursorLine;
  std::vector<std::string> lines;
  // No extract left: the stored jobs are dropped together with the extracts, so a further round
  // needs ReadExtracts first.
  if (!m_extracts.TakeRun(sameExtract, &cursorLine, &lines)) {
    m_extracts.Clear();
    for (uint32_t j = 1; j <= count; ++j) m_jobs[j].Clear();
    return false;
  }
  std::vector<std::string> fields = SplitFields(cursorLine.c_str());
  int job = 0, ignored1 = 0, ignored2 = 0, hour = 0, minute = 0, second = 0, century = 0, year = 0,
      month = 0, day = 0;
  unsigned int substance = 0;
  float gap = 0.0f;
  int extract = 0;
  // Numbers missing at the end of the field keep their zero, since the count of converted values
  // is not tested.
  sscanf(fields[0].c_str(), "%d %d %d %d %d %d %d %d %d %d %d %u %f", &extract, &job, &ignored1,
         &ignored2, &hour, &minute, &second, &century, &year, &month, &day, &substance, &gap);
  std::string user = fields.size() > 1 ? OemToAnsi(fields[1]) : std::string();
  std::string name = fields.size() > 2 ? OemToAnsi(fields[2]) : std::string();
  std::string text = fields.size() > 3 ? fields[3] : std::string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The substance number is joined to the text after its trailing blanks were removed: "ABC  " and
  // 7 give "ABC 7".
  text = OemToAnsi(Format("%s %u", text.c_str(), substance));
  // A job number outside the stored jobs names no job (and no list).
  bool validJob = job >= 1 && job < kJobLists;
  // The name is optional: without a buffer the extract is still taken and the lists are filled. A
  // name that is too long is cut to the capacity. Century 20 and year 5 are written as 2005.
  if (buffer && capacity)
    snprintf(buffer, capacity, "%s - %s - %04i%02i%02i - %02i%02i%02i - %s - %s", name.c_str(),
             text.c_str(), century * 100 + year, month, day, hour, minute, second,
             validJob ? m_jobs[job].Name().c_str() : "", user.c_str());
  if (validJob)
    m_jobs[0].CopyFrom(m_jobs[job]);
  else
    m_jobs[0].Clear();
  std::vector<std::string> data;
  for (const std::string& line : lines) {
    // Removing the extract number leaves a line in the job data layout that GetJobData parses: "8
    // 3 0 50 ..." becomes "3 0 50 ...". A line without a blank becomes empty, which GetJobData
    // skips.
    size_t blank = line.find(' ');
    data.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
  }
  m_data.Assign(data);
  // The data list is new, so the next GetJobData must start at its first line even if it asks for
  // the same module as before.
  m_lastModule = kNoModule;
  return true;
}

// ---- job data of a module ------------------------------------------------------------------

bool JobLayer::GetJobData(uint32_t module, DevGetDataRecord* record,
                          k_RWElmDefinition* definition) {
  if (!record) return false;
  // Repeated calls for one module continue from the cursor and so deliver its lines one by one. A
  // change of module starts again at the first line, because the lines passed over may belong to
  // the new module.
  if (m_lastModule.exchange(static_cast<int32_t>(module)) != static_cast<int32_t>(module)) {
    m_data.Rewind();
    LogLine("*** GetJobData: New request for module %i\n", module);
  }
  for (int i = 0; i < 4; ++i) record->answer[i] = 0;
  bool waited = false;
  std::string line;
  for (;;) {
    if (!m_data.Next(&line)) {
      if (waited) {
        LogLine("*** GetJobData: No more data --> %s\n", "terminating!");
        return false;
      }
      LogLine("*** GetJobData: No more data --> %s\n", "retry...");
      // One call waits at most once. A line of another module that ends the wait uses it up, and
      // the next time the list runs out the call returns false.
      waited = true;
      bool running = m_device.RunActive() && m_device.OperationMode() == kJobMode;
      // Waiting makes sense only while the job runs, because only then can AddJobDataLine bring
      // new lines. For data that was read back, the end of the list ends the request at once.
      if (!running || !WaitFor([&] { return !m_data.AtEnd(); }, m_dataWait)) return false;
      continue;
    }
    int job = 0, index = 0, type = 0;
    // Lines that do not begin with three numbers are skipped, as are those of other modules
    // further down.
    if (sscanf(line.c_str(), "%i %i %i", &job, &index, &type) != 3) continue;
    LogLine("*** GetJobData: Current module index: %i\n", index + 1);
    if (index + 1 == static_cast<int32_t>(module))
      return ParseLine(line.c_str(), type, record, definition);
  }
}

bool JobLayer::ParseLine(const char* line, int32_t type, DevGetDataRecord* r,
                         k_RWElmDefinition* definition) {
  int job = 0, index = 0, t = 0;
  // The status word is a 32-bit unsigned number at the end of each line.
  unsigned int status = 0;
  float skip1 = 0.0f, skip2 = 0.0f;
  uint32_t firmware = m_device.FirmwareNumber();
  // A header line carries texts instead of measured values: it goes into `definition`, and of the
  // record only the zeroed answer words are touched.
  if (type == 40) return ParseHeader(line, definition);
  if (IsOscillationType(type)) {
    // The layout depends on the firmware, and the number of converted values must match it
    // exactly. On a mismatch sscanf may already have filled some members, so the record is valid
    // only when true is returned. From 108040 on, lines also carry rawPhase and the two
    // amplitudes.
    if (firmware < 108040) {
      if (sscanf(line, "%i %i %i %e %e %e %e %e %e %e %e %e %u", &job, &index, &t, &r->time,
                 &r->jobSecondValue, &r->temperature0, &r->frequency, &r->phaseAngle, &skip1,
                 &skip2, &r->storageModulus, &r->lossModulus, &status) != 13)
        return false;
      r->answer[1] = 0x72;
    } else {
      if (sscanf(line, "%i %i %i %e %e %e %e %e %e %e %e %e %e %e %e %u", &job, &index, &t,
                 &r->time, &r->jobSecondValue, &r->temperature0, &r->frequency, &r->rawPhase,
                 &r->phaseAngle, &skip1, &skip2, &r->stressAmplitude, &r->strainAmplitude,
                 &r->storageModulus, &r->lossModulus, &status) != 16)
        return false;
      r->answer[1] = 0x7F;
    }
    r->answer[0] = 0x58;
  } else if (IsRotationType(type)) {
    // Lines older than 100110 hold two extra values, which are read into skip1 and skip2 to keep
    // the following ones in place.
    if (firmware < 100110) {
      if (sscanf(line, "%i %i %i %e %e %e %e %e %e %e %e %e %u", &job, &index, &t, &r->time,
                 &r->jobSecondValue, &r->temperature0, &r->torque, &skip1, &r->speed, &skip2,
                 &r->angle, &r->oscillationValue, &status) != 13)
        return false;
    } else if (firmware < 201000) {
      if (sscanf(line, "%i %i %i %e %e %e %e %e %e %e %u", &job, &index, &t, &r->time,
                 &r->jobSecondValue, &r->temperature0, &r->torque, &r->speed, &r->angle,
                 &r->oscillationValue, &status) != 11)
        return false;
    } else {
      // Here the status word is not the last value: normalForce and gap follow it.
      if (sscanf(line, "%i %i %i %e %e %e %e %e %e %e %u %e %e", &job, &index, &t, &r->time,
                 &r->jobSecondValue, &r->temperature0, &r->torque, &r->speed, &r->angle,
                 &r->oscillationValue, &status, &r->normalForce, &r->gap) != 13)
        return false;
      r->answer[2] = 0xA;
    }
    r->answer[0] = 0x25F;
  } else {
    std::string text = Format(LangGetText("GetJobData: Element type %i is unknown", 1), type);
    // Blocks the calling thread until the user closes the box, and then the request fails.
    MessageBoxA(nullptr, text.c_str(), m_device.FullName(),
                MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
    return false;
  }
  r->checkFlags = status;
  // Lines carry degrees Celsius and the record holds kelvin: 25 becomes 298.15. This is done only
  // after a complete parse, so a rejected line leaves no converted value.
  r->temperature0 += kKelvinOffset;
  return true;
}

bool JobLayer::ParseHeader(const char* line, k_RWElmDefinition* definition) {
  char reply[81] = {};
  std::string company;
  // The company name is asked from the instrument for each header line, as the line does not
  // contain it. The first three characters of the reply are dropped, and a reply of three or fewer
  // leaves the name empty.
  if (m_device.Command("R CN", reply, 80)) {
    reply[80] = 0;
    if (strlen(reply) > 3) company = reply + 3;
  }
  std::vector<std::string> fields = SplitFields(line);
  int v[3] = {}, hour = 0, minute = 0, second = 0, century = 0, year = 0, month = 0, day = 0;
  unsigned int substance = 0;
  sscanf(fields[0].c_str(), "%i %i %i %i %i %i %i %i %i %i %u", &v[0], &v[1], &v[2], &hour, &minute,
         &second, &century, &year, &month, &day, &substance);
  std::string user = fields.size() > 1 ? OemToAnsi(fields[1]) : std::string();
  std::string name = fields.size() > 2 ? OemToAnsi(fields[2]) : std::string();
  // With a fourth field "S12" and substance 7 the number reads "S12 (7)", without that field just
  // "7".
  std::string number = fields.size() > 3
                           ? Format("%s (%u)", OemToAnsi(fields[3]).c_str(), substance)
                           : Format("%u", substance);
  // The text names its own separator first, then lists key and value pairs. Without a definition
  // the header is read and dropped, and the call still succeeds.
  if (definition)
    definition->SetText(Format("SEPARATOR:|%s:%02i.%02i.%04i|%s:%02i:%02i|%s:%s|%s:%s|%s:%s|%s:%s|",
                               "DATE", day, month, century * 100 + year, "TIME", hour, minute,
                               "COMPANY", company.c_str(), "USER", user.c_str(), "SUBSTANCENAME",
                               name.c_str(), "SUBSTANCENUMBER", number.c_str())
                            .c_str());
  return true;
}
