/*
 * Keeps the stored jobs in a vector whose size is fixed at construction, and turns a started job
 * into synthetic text lines. A job is filled, saved and then started; Start writes its lines at
 * once, as the current data and as a numbered extract, and the job counts as running until Break.
 * Job numbers are 1-based, so job n sits at index n - 1. The methods take a non-recursive lock and
 * must not call each other while holding it.
 */
#include "sim/JobMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
// Yields 0 when "TYPE:" is missing or no number follows it, which sends the element to the
// oscillation branch in Start; "TYPE:90" gives 90.
int ElementType(const std::string& element) {
  const char* p = strstr(element.c_str(), "TYPE:");
  return p ? atoi(p + 5) : 0;
}
}  // namespace

JobMemory::JobMemory(int jobs) : m_jobs(jobs), m_saved(jobs, false) {}

bool JobMemory::Clear(int job) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Refused while any job runs. Clearing also drops the saved mark, so the job needs another Save
  // before Start.
  if (!Valid(job) || m_running) return false;
  m_jobs[job - 1] = StoredJob{};
  m_saved[job - 1] = false;
  return true;
}

bool JobMemory::SetName(int job, const std::string& name) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!Valid(job)) return false;
  m_jobs[job - 1].name = name;
  return true;
}

bool JobMemory::Append(int job, const std::string& element) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!Valid(job)) return false;
  m_jobs[job - 1].elements.push_back(element);
  return true;
}

bool JobMemory::Save(int job) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!Valid(job)) return false;
  m_saved[job - 1] = true;
  return true;
}

bool JobMemory::Saved(int job) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return Valid(job) && m_saved[job - 1];
}

StoredJob JobMemory::Job(int job) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return Valid(job) ? m_jobs[job - 1] : StoredJob{};
}

bool JobMemory::Start(int job) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!Valid(job) || !m_saved[job - 1] || m_running) return false;
  m_running = job;
  m_data.clear();
  // The literals below are split after \x01 because a hex escape would otherwise swallow the B of
  // "Batch" as a further digit.
  char line[512];
  // Header: job, module index 0, type 40; time 10:20:30, 20 24-05-17, substance 77.
  snprintf(line, sizeof line,
           "%i 0 40 10 20 30 20 24 5 17 77 0.001\x01"
           "Operator\x01"
           "Oil 5\x01"
           "Batch A",
           job);
  m_data.push_back(line);
  const StoredJob& j = m_jobs[job - 1];
  // Element 0 only defines the job, so a job with one element or none yields just the header.
  for (size_t i = 1; i < j.elements.size(); ++i) {
    int type = ElementType(j.elements[i]);
    int module = static_cast<int>(i);
    if (type >=
        90)  // rotation: time, second, temp C, torque, speed, angle, osc value, status, Fn, gap
      snprintf(line, sizeof line, "%i %i %i %e %e %e %e %e %e %e %u %e %e", job, module, type,
               1.5 * i, 0.0, 25.0, 1e-3 * i, 2.0 * i, 0.1 * i, 0.0, 0x1234u, 0.5, 1.0);
    else  // oscillation, newer firmware
      snprintf(line, sizeof line, "%i %i %i %e %e %e %e %e %e %e %e %e %e %e %e %u", job, module,
               type, 1.5 * i, 0.0, 25.0, 1.0, 0.7, 40.0, 0.0, 0.0, 100.0, 0.01, 1000.0, 500.0,
               0x10u);
    m_data.push_back(line);
  }
  // The finished job is kept as an extract: "<extract> <job module type ...>" lines.
  ++m_extractCount;
  // m_data holds one run, while extracts accumulate: the second start prefixes its lines with "2
  // ".
  for (const std::string& l : m_data)
    m_extracts.push_back(std::to_string(m_extractCount) + " " + l);
  return true;
}

bool JobMemory::Running() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_running != 0;
}

bool JobMemory::Break() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_running) return false;
  m_running = 0;
  return true;
}

std::vector<std::string> JobMemory::DataLines() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_data;
}

std::vector<std::string> JobMemory::ExtractLines() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_extracts;
}

}  // namespace sim
