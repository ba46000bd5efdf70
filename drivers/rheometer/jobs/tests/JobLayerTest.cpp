// Standalone jobs: the layer against a simulated job memory (upload, start,
// data, extracts), the refusals of models without job support, the limit
// checks, the job data formats of each firmware and the bounded waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "JobLayer.h"
#include "sim/JobMemory.h"
#include "testing/MessageBoxWatcher.h"

namespace {

// A device whose hooks are those of the models of these drivers: nothing
// supported, all limits 0.
class RefusingDevice : public JobDevice {
 public:
  JobLimits limits;
  std::atomic<int32_t> mode{0};
  std::atomic<bool> run{false};
  std::atomic<bool> acquisition{true};
  uint32_t firmware = 201000;
  int locks = 0, unlocks = 0, startCalls = 0;
  float measuringGap = 0.5f, currentGap = -1.0f, r1 = -1.0f, r2 = -1.0f;
  JobSensorSetting sensor;
  bool sensorApplied = false;
  std::vector<std::string> log;

  bool JobStart(int32_t) override {
    ++startCalls;
    return false;
  }
  JobLimits Limits() const override { return limits; }
  void SetAcquisition(bool on) override { acquisition = on; }
  bool LockLocal() override {
    ++locks;
    return true;
  }
  void UnlockLocal() override { ++unlocks; }
  bool LockComm() override { return true; }
  void UnlockComm() override {}
  void SetTransferTimeouts(int32_t, int32_t) override {}
  void RestoreTimeouts() override {}
  int32_t OperationMode() const override { return mode; }
  void SetOperationMode(int32_t m) override { mode = m; }
  bool RunActive() const override { return run; }
  void SetRunActive(bool on) override { run = on; }
  uint32_t FirmwareNumber() const override { return firmware; }
  bool Command(const char* command, char* reply, uint16_t length) override {
    if (strcmp(command, "R CN") != 0) return false;
    strncpy(reply, "CN Kandor Labs", length);
    return true;
  }
  float MeasuringGap() const override { return measuringGap; }
  void SetCurrentGap(float gap) override { currentGap = gap; }
  void SetRadii(float a, float b) override {
    r1 = a;
    r2 = b;
  }
  void ApplyJobSensor(const JobSensorSetting& s) override {
    sensor = s;
    sensorApplied = true;
  }
  void Log(const char* text) override { log.emplace_back(text); }
  const char* FullName() const override { return "Strakon Mv60 1Ncm"; }
};

// A model that runs jobs, answering its hooks from the simulated job memory.
class JobDeviceOnMemory : public RefusingDevice {
 public:
  explicit JobDeviceOnMemory(sim::JobMemory& memory) : mem(memory) {
    limits.storedJobs = 4;
    limits.elementsPerJob = 10;
    limits.dataPerJob = 100;
    limits.dataPerElement = 50;
    limits.measureElements = 5;
    limits.liftElements = 1;
    limits.graphicElements = 1;
    limits.dumpElements = 1;
  }
  sim::JobMemory& mem;
  int32_t uploadInto = 2;
  size_t dataRead = 0, extractRead = 0;

  bool JobGetName(int32_t job, char* name) override {
    strncpy(name, mem.Job(job).name.c_str(), k_list::kNameSize - 1);
    return true;
  }
  bool JobClear(int32_t job) override { return mem.Clear(job); }
  bool JobStart(int32_t job) override {
    ++startCalls;
    return mem.Start(job);
  }
  bool JobBreak() override { return mem.Break(); }
  bool JobSave(int32_t job) override { return mem.Save(job); }
  int32_t JobSelectForUpload() override { return uploadInto; }
  bool JobSetName(int32_t job, const char* name) override { return mem.SetName(job, name); }
  bool JobPrepareRead() override {
    dataRead = extractRead = 0;
    return true;
  }
  bool JobUploadElement(int32_t job, const char* text) override { return mem.Append(job, text); }
  int32_t JobGetElementCount(int32_t job) override {
    return static_cast<int32_t>(mem.Job(job).elements.size()) - 1;
  }
  bool JobReadElement(int32_t job, int32_t index, char* buffer, int32_t size) override {
    auto elements = mem.Job(job).elements;
    if (index + 1 < 0 || index + 1 >= static_cast<int32_t>(elements.size())) return false;
    strncpy(buffer, elements[index + 1].c_str(), size - 1);
    return true;
  }
  int32_t JobGetDataCount() override { return static_cast<int32_t>(mem.DataLines().size()); }
  int32_t JobGetExtractCount() override { return static_cast<int32_t>(mem.ExtractLines().size()); }
  bool JobReadDataLine(char* buffer, int32_t size) override {
    auto lines = mem.DataLines();
    if (dataRead >= lines.size()) return false;
    strncpy(buffer, lines[dataRead++].c_str(), size - 1);
    return true;
  }
  bool JobReadExtractLine(char* buffer, int32_t size) override {
    auto lines = mem.ExtractLines();
    if (extractRead >= lines.size()) return false;
    strncpy(buffer, lines[extractRead++].c_str(), size - 1);
    return true;
  }
  int32_t JobGetElementType(const char* text) override {
    const char* p = strstr(text, "TYPE:");
    return p ? atoi(p + 5) : 0;
  }
};

// The poll's share while a job runs: stream the instrument's lines into the layer.
std::thread StreamLines(JobLayer& layer, RefusingDevice& device, std::vector<std::string> lines,
                        DWORD delay) {
  return std::thread([&layer, &device, lines, delay] {
    for (const std::string& line : lines) {
      Sleep(delay);
      layer.AddJobDataLine(line.c_str());
    }
  });
}

void ComposeJob(JobLayer& layer) {
  layer.ResetJob();
  layer.Job(0).SetName("Flow curve");
  layer.SetJobElement(
      "TYPE:10|SENSORNAME:CP 50|SENSORCLASS:0|SENSORGAP:5.000000e-05|SENSORR1:2.5e-02|SENSORR2:0");
  layer.SetJobElement("TYPE:100|ELEMENT:Ramp|DATACOUNT:20");
  layer.SetJobElement("TYPE:50|ELEMENT:Sweep|DATACOUNT:30");
}

}  // namespace

TEST(JobLayer, ModelsWithoutJobSupportRefuseEveryJob) {
  testing_ui::MessageBoxWatcher boxes;
  RefusingDevice device;
  JobLayer layer(device);

  EXPECT_TRUE(layer.CheckJob());  // an empty job passes
  EXPECT_TRUE(layer.SendJob());   // ... and with no job to upload into, nothing is sent
  EXPECT_TRUE(device.acquisition);
  EXPECT_EQ(device.locks, 0);

  layer.SetJobElement("TYPE:100|ELEMENT:Ramp");
  EXPECT_FALSE(layer.CheckJob());
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Upload");
  EXPECT_EQ(boxes.seen()[0].text, "No more than 0 elements allowed");
  EXPECT_FALSE(layer.SendJob());
  ASSERT_TRUE(boxes.waitFor(2));

  EXPECT_FALSE(layer.StartJob(-1));
  EXPECT_EQ(device.startCalls, 0);
  EXPECT_FALSE(layer.StartJob(0));
  EXPECT_EQ(device.startCalls, 1);
  EXPECT_EQ(device.mode, 0);
  EXPECT_FALSE(layer.BreakJob());

  char names[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_TRUE(layer.GetJobNames(names, sizeof names));
  EXPECT_EQ(names[0], '\0');
  EXPECT_EQ(names[1], 'x');

  EXPECT_FALSE(layer.ReadJobData());
  EXPECT_TRUE(layer.ReadExtracts());
  char file[MAX_PATH];
  EXPECT_FALSE(layer.GetExtractFileName(file, sizeof file));
  DevGetDataRecord record{};
  EXPECT_FALSE(layer.GetJobData(1, &record, nullptr));
  EXPECT_EQ(device.locks, device.unlocks);
}

TEST(JobLayer, CheckNamesTheFirstViolatedLimit) {
  struct Case {
    std::vector<std::string> elements;
    std::string message;
  };
  const Case cases[] = {
      {{"TYPE:100", "ELEMENT:no type"}, "Type of element 1 is unknown"},
      {{"TYPE:300", "TYPE:300"}, "No more than 1 lift elements allowed"},
      {{"TYPE:350", "TYPE:350"}, "No more than 1 data dump elements allowed"},
      {{"TYPE:360", "TYPE:360"}, "No more than 1 graphic elements allowed"},
      {{"TYPE:60", "TYPE:61", "TYPE:65", "TYPE:100", "TYPE:199", "TYPE:50"},
       "No more than 5 measure elements allowed"},
      {{"TYPE:100|DATACOUNT:51"}, "No more than 50 data entries per element allowed"},
      {{"TYPE:100|DATACOUNT:50", "TYPE:100|DATACOUNT:50", "TYPE:100|DATACOUNT:1"},
       "No more than 100 data entries per job allowed"},
      {std::vector<std::string>(11, "TYPE:10"), "No more than 10 elements allowed"},
  };
  sim::JobMemory memory;
  JobDeviceOnMemory device(memory);
  JobLayer layer(device);
  for (const Case& c : cases) {
    testing_ui::MessageBoxWatcher boxes;
    layer.ResetJob();
    for (const std::string& e : c.elements) layer.SetJobElement(e.c_str());
    EXPECT_FALSE(layer.CheckJob()) << c.message;
    ASSERT_TRUE(boxes.waitFor(1)) << c.message;
    EXPECT_EQ(boxes.seen()[0].text, c.message);
  }
  layer.ResetJob();
  layer.SetJobElement("TYPE:100|DATACOUNT:50");
  layer.SetJobElement("TYPE:300");
  EXPECT_TRUE(layer.CheckJob());
}

TEST(JobLayer, UploadStartAndDataAgainstTheSimulator) {
  sim::JobMemory memory;
  JobDeviceOnMemory device(memory);
  JobLayer layer(device);
  ComposeJob(layer);

  ASSERT_TRUE(layer.SendJob());
  EXPECT_TRUE(memory.Saved(2));
  sim::StoredJob stored = memory.Job(2);
  EXPECT_EQ(stored.name, "Flow curve");
  ASSERT_EQ(stored.elements.size(), 3u);
  EXPECT_EQ(stored.elements[1], "TYPE:100|ELEMENT:Ramp|DATACOUNT:20");
  EXPECT_EQ(device.locks, device.unlocks);

  device.uploadInto = 7;  // no such job in the instrument: the upload fails and says so
  EXPECT_FALSE(layer.SendJob());

  // Start job 2 (index 1); the poll streams the instrument's lines.
  std::thread poll;
  std::thread starter([&] {
    while (!memory.Running()) Sleep(1);
    poll = StreamLines(layer, device, memory.DataLines(), 20);
  });
  ASSERT_TRUE(layer.StartJob(1));
  starter.join();
  EXPECT_EQ(device.mode, JobLayer::kJobMode);
  EXPECT_TRUE(device.run);
  EXPECT_FLOAT_EQ(device.currentGap, 1.0f);  // from the first line's gap in mm x 1000
  poll.join();

  int32_t* modules = nullptr;
  ASSERT_TRUE(layer.GetJobUsedElements(&modules));
  EXPECT_EQ(std::vector<int32_t>(modules, modules + 4), (std::vector<int32_t>{3, 1, 2, 3}));
  ::operator delete[](modules);

  k_RWElmDefinition header;
  DevGetDataRecord record{};
  ASSERT_TRUE(layer.GetJobData(1, &record, &header));
  EXPECT_STREQ(header.Text(),
               "SEPARATOR:|DATE:17.05.2024|TIME:10:20|COMPANY:Kandor Labs|USER:Operator|"
               "SUBSTANCENAME:Oil 5|SUBSTANCENUMBER:Batch A (77)|");

  ASSERT_TRUE(layer.GetJobData(2, &record, nullptr));
  EXPECT_EQ(record.answer[0], 0x25Fu);
  EXPECT_EQ(record.answer[2], 0xAu);
  EXPECT_FLOAT_EQ(record.time, 1.5f);
  EXPECT_FLOAT_EQ(record.temperature0, 298.15f);
  EXPECT_FLOAT_EQ(record.torque, 1e-3f);
  EXPECT_FLOAT_EQ(record.speed, 2.0f);
  EXPECT_FLOAT_EQ(record.gap, 1.0f);
  EXPECT_EQ(record.checkFlags, 0x1234u);

  ASSERT_TRUE(layer.GetJobData(3, &record, nullptr));
  EXPECT_EQ(record.answer[0], 0x58u);
  EXPECT_EQ(record.answer[1], 0x7Fu);
  EXPECT_EQ(record.answer[2], 0u);  // cleared for every request
  EXPECT_FLOAT_EQ(record.storageModulus, 1000.0f);
  EXPECT_FLOAT_EQ(record.lossModulus, 500.0f);
  EXPECT_FLOAT_EQ(record.strainAmplitude, 0.01f);

  // The job ends; reading its data and the job back from the instrument.
  device.mode = 0;
  device.run = false;
  ASSERT_TRUE(layer.ReadJobData());
  EXPECT_EQ(layer.Data().Count(), memory.DataLines().size());
  EXPECT_EQ(layer.Job(0).Name(), "Flow curve");
  EXPECT_EQ(layer.Job(0).Count(), 3u);
  ASSERT_TRUE(device.sensorApplied);
  EXPECT_FLOAT_EQ(device.sensor.measuringGap, 5e-5f);
  EXPECT_FLOAT_EQ(device.r1, 0.025f);
  EXPECT_FLOAT_EQ(device.currentGap, 1.0f);
  char* element = nullptr;
  ASSERT_TRUE(layer.GetJobElement(&element));
  EXPECT_EQ(std::string(element).substr(0, 7), "TYPE:10");
  ::operator delete[](element);

  // Extracts name their file after substance, date, time, job and user.
  ASSERT_TRUE(layer.ReadExtracts());
  char name[MAX_PATH];
  ASSERT_TRUE(layer.GetExtractFileName(name, sizeof name));
  EXPECT_STREQ(name, "Oil 5 - Batch A 77 - 20240517 - 102030 - Flow curve - Operator");
  EXPECT_EQ(layer.Data().Count(), memory.DataLines().size());
  EXPECT_EQ(layer.Job(0).Count(), 3u);
  char small[20];
  memset(small, 'x', sizeof small);
  EXPECT_FALSE(layer.GetExtractFileName(small, 12));  // no extract left
  EXPECT_EQ(small[0], 'x');

  char names[JobLayer::kJobNamesCapacity];
  ASSERT_TRUE(layer.GetJobNames(names, sizeof names));
  EXPECT_EQ(std::string(names, 15), std::string(" \0Flow curve\0 \0", 15));
}

TEST(JobLayer, HostBuffersAreFilledWithinTheirCapacity) {
  sim::JobMemory memory;
  JobDeviceOnMemory device(memory);
  JobLayer layer(device);
  for (int j = 1; j <= 4; ++j) {
    memory.SetName(j, std::string(150, static_cast<char>('a' + j)));
    memory.Append(j, "TYPE:10");
    memory.Save(j);
  }
  memory.Start(1);
  memory.Break();
  ASSERT_TRUE(layer.ReadExtracts());

  char names[400];
  memset(names, 'x', sizeof names);
  ASSERT_TRUE(layer.GetJobNames(names, 310));  // two names and the closing zero
  EXPECT_EQ(strlen(names), 150u);
  EXPECT_EQ(strlen(names + 151), 150u);
  EXPECT_EQ(names[302], '\0');
  EXPECT_EQ(names[303], 'x');

  char file[40];
  memset(file, 'x', sizeof file);
  ASSERT_TRUE(layer.GetExtractFileName(file, 30));
  EXPECT_EQ(strlen(file), 29u);
  EXPECT_EQ(file[30], 'x');
}

TEST(JobLayer, JobDataFormatsOfEachFirmware) {
  struct Case {
    uint32_t firmware;
    const char* line;
    uint32_t answer0, answer1, answer2;
    float time, second, kelvin, a, b, c;
    uint32_t status;
  };
  // a, b, c: torque, speed, angle for rotation; frequency, phase angle, G'' for oscillation.
  const Case cases[] = {
      {100109, "1 0 100 1.0 2.0 20.0 0.001 9 3.0 9 0.5 0.25 4294967295", 0x25F, 0, 0, 1, 2, 293.15f,
       0.001f, 3, 0.5f, 4294967295u},
      {100110, "1 0 91 1.0 2.0 20.0 0.001 3.0 0.5 0.25 17", 0x25F, 0, 0, 1, 2, 293.15f, 0.001f, 3,
       0.5f, 17},
      {201000, "1 0 122 1.0 2.0 20.0 0.001 3.0 0.5 0.25 17 4.0 0.9", 0x25F, 0, 0xA, 1, 2, 293.15f,
       0.001f, 3, 0.5f, 17},
      {108039, "1 0 50 1.0 2.0 20.0 1.5 45.0 9 9 100 200 65536", 0x58, 0x72, 0, 1, 2, 293.15f, 1.5f,
       45, 200, 65536},
      {108040, "1 0 68 1.0 2.0 20.0 1.5 44.0 45.0 9 9 7 8 100 200 3", 0x58, 0x7F, 0, 1, 2, 293.15f,
       1.5f, 45, 200, 3},
  };
  for (const Case& c : cases) {
    RefusingDevice device;
    device.firmware = c.firmware;
    JobLayer layer(device);
    layer.AddJobDataLine(c.line);
    DevGetDataRecord r{};
    ASSERT_TRUE(layer.GetJobData(1, &r, nullptr)) << c.line;
    EXPECT_EQ(r.answer[0], c.answer0) << c.line;
    EXPECT_EQ(r.answer[1], c.answer1) << c.line;
    EXPECT_EQ(r.answer[2], c.answer2) << c.line;
    EXPECT_FLOAT_EQ(r.time, c.time);
    EXPECT_FLOAT_EQ(r.jobSecondValue, c.second);
    EXPECT_FLOAT_EQ(r.temperature0, c.kelvin);
    EXPECT_EQ(r.checkFlags, c.status) << c.line;
    if (c.answer0 == 0x25F) {
      EXPECT_FLOAT_EQ(r.torque, c.a);
      EXPECT_FLOAT_EQ(r.speed, c.b);
      EXPECT_FLOAT_EQ(r.angle, c.c);
      EXPECT_FLOAT_EQ(r.oscillationValue, 0.25f);
    } else {
      EXPECT_FLOAT_EQ(r.frequency, c.a);
      EXPECT_FLOAT_EQ(r.phaseAngle, c.b);
      EXPECT_FLOAT_EQ(r.lossModulus, c.c);
    }
  }

  // A line cut short sets no answer bits; an unknown type says so.
  testing_ui::MessageBoxWatcher boxes;
  RefusingDevice device;
  JobLayer layer(device);
  layer.AddJobDataLine("1 0 100 1.0 2.0");
  layer.AddJobDataLine("1 1 77 1.0");
  DevGetDataRecord r{};
  EXPECT_FALSE(layer.GetJobData(1, &r, nullptr));
  EXPECT_EQ(r.answer[0], 0u);
  EXPECT_FALSE(layer.GetJobData(2, &r, nullptr));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Strakon Mv60 1Ncm");
  EXPECT_EQ(boxes.seen()[0].text, "GetJobData: Element type 77 is unknown");

  // A header without field 4 gives the plain substance number.
  k_RWElmDefinition header;
  layer.AddJobDataLine("1 2 40 8 5 0 19 99 12 31 4\x01U\x01N");
  ASSERT_TRUE(layer.GetJobData(3, &r, &header));
  EXPECT_STREQ(header.Text(),
               "SEPARATOR:|DATE:31.12.1999|TIME:08:05|COMPANY:Kandor Labs|USER:U|SUBSTANCENAME:N|"
               "SUBSTANCENUMBER:4|");
}

TEST(JobLayer, WaitsAreBounded) {
  sim::JobMemory memory;
  JobDeviceOnMemory device(memory);
  JobLayer layer(device);
  layer.SetStartWait(300);
  layer.SetBreakWait(200);
  layer.SetDataWait(200);
  memory.Append(1, "TYPE:10");
  memory.Save(1);

  // The instrument starts the job but never sends a line.
  DWORD start = GetTickCount();
  EXPECT_TRUE(layer.StartJob(0));
  DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 3000u);
  EXPECT_FLOAT_EQ(device.currentGap, device.measuringGap);  // no line: the sensor's gap

  // A module without data: one wait while the job runs, none otherwise.
  DevGetDataRecord r{};
  start = GetTickCount();
  EXPECT_FALSE(layer.GetJobData(4, &r, nullptr));
  took = GetTickCount() - start;
  EXPECT_GE(took, 150u);
  EXPECT_LT(took, 3000u);
  ASSERT_FALSE(device.log.empty());
  EXPECT_EQ(device.log.back(), "*** GetJobData: No more data --> retry...\n");

  // A line that arrives during the wait is taken.
  std::thread late([&] {
    Sleep(50);
    layer.AddJobDataLine("1 3 100 1.0 2.0 20.0 0.001 3.0 0.5 0.25 17 4.0 0.9");
  });
  EXPECT_TRUE(layer.GetJobData(4, &r, nullptr));
  late.join();

  // Break: the job does not stop within the wait.
  start = GetTickCount();
  EXPECT_FALSE(layer.BreakJob());
  EXPECT_LT(GetTickCount() - start, 3000u);
  // ... and one that does.
  memory.Start(1);
  std::thread stop([&] {
    Sleep(50);
    device.mode = 0;
  });
  EXPECT_TRUE(layer.BreakJob());
  stop.join();

  device.run = false;
  start = GetTickCount();
  EXPECT_FALSE(layer.GetJobData(9, &r, nullptr));
  EXPECT_LT(GetTickCount() - start, 100u);
}

TEST(JobLayer, ReadJobResolvesTheSensorOfTheFirstElement) {
  struct Case {
    const char* first;
    float a, m;
    bool negativeM, setGap;
    float measuringGap, currentGap;
  };
  const Case cases[] = {
      {"TYPE:10", 1.0f, 1.0f, false, true, 1e-6f, 1e-6f},
      {"TYPE:10|SENSORCLASS:1|SENSORA:2|SENSORM:3|SENSORGAP:-0.5", 2.0f, 3.0f, true, true, 0.5f,
       -0.5f},
      {"TYPE:10|SENSORM:-4|SENSORGAP:0", 1.0f, 4.0f, true, true, 0.0f, 0.0f},
      {"TYPE:10|SENSORGAP:-0.25", 1.0f, 1.0f, false, false, 0.0f, -0.25f},
  };
  for (const Case& c : cases) {
    sim::JobMemory memory;
    memory.Append(1, c.first);
    JobDeviceOnMemory device(memory);
    JobLayer layer(device);
    ASSERT_TRUE(layer.ReadJob(0));
    ASSERT_TRUE(device.sensorApplied);
    EXPECT_FLOAT_EQ(device.sensor.a, c.a) << c.first;
    EXPECT_FLOAT_EQ(device.sensor.m, c.m) << c.first;
    EXPECT_EQ(device.sensor.negativeM, c.negativeM) << c.first;
    EXPECT_EQ(device.sensor.setMeasuringGap, c.setGap) << c.first;
    if (c.setGap) {
      EXPECT_FLOAT_EQ(device.sensor.measuringGap, c.measuringGap) << c.first;
    }
    EXPECT_FLOAT_EQ(device.sensor.currentGap, c.currentGap) << c.first;
  }
}

// A stored job of three rotation elements, run `runs` times: as many
// extracts of four lines each (header and three data lines).
void RunJobRepeatedly(sim::JobMemory& memory, int runs) {
  memory.SetName(1, "Rotation");
  for (const char* element : {"TYPE:10", "TYPE:100", "TYPE:100", "TYPE:100"})
    memory.Append(1, element);
  memory.Save(1);
  for (int i = 0; i < runs; ++i) {
    memory.Start(1);
    memory.Break();
  }
}

// Two host threads take the extracts one after another while the lists come
// and go: each extract is handed out once, and the job data it gives are its
// own lines.
TEST(JobLayer, EachExtractIsHandedOutOnceToThreadsTakingThemAtOnce) {
  constexpr int kExtracts = 6, kRounds = 300;
  sim::JobMemory memory;
  RunJobRepeatedly(memory, kExtracts);
  JobDeviceOnMemory device(memory);
  JobLayer layer(device);
  int handedOut[kRounds] = {};
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(layer.ReadExtracts());
    std::atomic<int> taken{0};
    auto take = [&] {
      char name[MAX_PATH];
      while (layer.GetExtractFileName(name, sizeof name)) ++taken;
    };
    std::thread other(take);
    take();
    other.join();
    handedOut[round] = taken;
  }
  int wrong = 0;
  for (int n : handedOut) wrong += n != kExtracts;
  printf(
      "[ extract ] %d rounds of %d extracts taken by two threads: %d rounds handed out another"
      " number\n",
      kRounds, kExtracts, wrong);
  EXPECT_EQ(wrong, 0);
}

// Extracts numbered with leading zeros, as an instrument may pad them: each
// extract is handed out once, with its own data lines and its file name from
// its own fields (the time padded too), and the cursor moves on to the next.
TEST(JobLayer, ExtractNumbersWithLeadingZerosAreReadAsDecimal) {
  // The extract lines served from a fixture instead of the job memory's.
  class Fixture : public JobDeviceOnMemory {
   public:
    using JobDeviceOnMemory::JobDeviceOnMemory;
    std::vector<std::string> lines;
    int32_t JobGetExtractCount() override { return static_cast<int32_t>(lines.size()); }
    bool JobReadExtractLine(char* buffer, int32_t size) override {
      if (extractRead >= lines.size()) return false;
      strncpy(buffer, lines[extractRead++].c_str(), size - 1);
      return true;
    }
  };
  sim::JobMemory memory;
  RunJobRepeatedly(memory, 0);  // stored job 1, no extract of its own
  const struct {
    const char* first;
    const char* second;
  } numbers[] = {{"8", "9"}, {"08", "09"}, {"010", "011"}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(std::string(n.first) + ", " + n.second);
    Fixture device(memory);
    JobLayer layer(device);
    // Each extract: its header (time 09:05:08) and two data lines, each
    // line behind the extract's number.
    std::vector<std::vector<std::string>> own;
    for (const std::string number : {n.first, n.second}) {
      own.push_back(
          {"1 0 40 09 05 08 20 24 05 17 77 0.001\x01Operator\x01Oil " + number + "\x01" + "Batch A",
           "1 1 100 1.5 0 25 0.001 2 0.1 0 4660 0.5 1",
           "1 2 100 3.0 0 25 0.002 4 0.2 0 4660 0.5 1"});
      for (const std::string& line : own.back()) device.lines.push_back(number + " " + line);
    }
    ASSERT_TRUE(layer.ReadExtracts());
    std::vector<std::string> names;
    char name[MAX_PATH];
    // A cursor that stands still would hand out the same extract for ever.
    while (names.size() < 5 && layer.GetExtractFileName(name, sizeof name)) {
      if (names.size() < own.size())
        EXPECT_EQ(layer.Data().Texts(), own[names.size()]) << "the extract's own lines";
      names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Oil " + std::string(n.first) + " - Batch A 77 - 20240517 - 090508 - " +
                             "Rotation - Operator",
                         "Oil " + std::string(n.second) + " - Batch A 77 - 20240517 - 090508 - " +
                             "Rotation - Operator"}));
  }
}

// One thread reads the job data back again and again (the data list cleared
// and filled anew each time) while another asks for the data of two modules
// in turn: every line it parses is the module's own, whole.
TEST(JobLayer, JobDataReadWhileTheDataAreReadBack) {
  sim::JobMemory memory;
  RunJobRepeatedly(memory, 1);
  JobDeviceOnMemory device(memory);
  JobLayer layer(device);
  ASSERT_TRUE(layer.ReadJobData());
  std::atomic<bool> reading{true};
  std::thread readBack([&] {
    for (int i = 0; i < 2000; ++i) layer.ReadJobData();
    reading = false;
  });
  long requests = 0, found = 0, wrong = 0;
  while (reading) {
    const uint32_t module = 2 + requests++ % 2;  // module index 1 or 2
    DevGetDataRecord r{};
    if (!layer.GetJobData(module, &r, nullptr)) continue;
    ++found;
    const float index = static_cast<float>(module - 1);
    if (r.torque != 1e-3f * index || r.speed != 2.0f * index || r.checkFlags != 0x1234u) ++wrong;
  }
  readBack.join();
  printf("[ data    ] %ld requests beside 2000 read-backs: %ld found, %ld not the module's\n",
         requests, found, wrong);
  EXPECT_GT(found, 100);
  EXPECT_EQ(wrong, 0);
}
