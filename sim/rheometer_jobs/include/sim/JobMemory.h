// The job memory of a rheometer that runs jobs on its own: stored jobs with a
// name and element texts, the data lines a running job produces, and the
// extracts (stored results). A simulated instrument answers the driver's job
// hooks from it; tests drive it directly.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct StoredJob {
  std::string name;
  std::vector<std::string> elements;  // [0] = the defining element (index -1 for the driver)
};

class JobMemory {
 public:
  explicit JobMemory(int jobs = 4);

  int JobCount() const { return static_cast<int>(m_jobs.size()); }
  bool Clear(int job);
  bool SetName(int job, const std::string& name);
  bool Append(int job, const std::string& element);
  bool Save(int job);
  bool Saved(int job) const;
  StoredJob Job(int job) const;

  // Starting a job makes it produce one data line per measuring element
  // ("<job> <module index> <type> ..."), read by the element's type from
  // "TYPE:"; a header line (type 40) comes first.
  bool Start(int job);
  bool Running() const;
  bool Break();
  // Lines produced since the start (the instrument streams them).
  std::vector<std::string> DataLines() const;
  // Extract lines: one extract per finished job.
  std::vector<std::string> ExtractLines() const;

  // Data line formats by firmware (see the driver's parser).
  void SetFirmware(uint32_t number) { m_firmware = number; }

 private:
  bool Valid(int job) const { return job >= 1 && job <= JobCount(); }
  mutable std::mutex m_lock;
  std::vector<StoredJob> m_jobs;
  std::vector<bool> m_saved;
  std::vector<std::string> m_data;
  std::vector<std::string> m_extracts;
  int m_running = 0;
  int m_extractCount = 0;
  uint32_t m_firmware = 201000;
};

}  // namespace sim
