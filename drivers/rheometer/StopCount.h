// The stops of one kind (the motor's, the lift's), counted as they are called,
// as they are carried out and as they end. A stop is counted when it is
// called, before it waits for any lock: work that begins after the call is not
// ended by it, and work that runs when it comes sees it between two exchanges
// and lets it through. A call takes a mark of the count when it is made,
// before it waits for any lock (its ticket): a stop counted since ends it,
// also while it still waits.
#pragma once

#include <atomic>
#include <cstdint>

namespace rheo {

class StopCount {
 public:
  // One stop for its length: begun at its construction, ended at its
  // destruction (once its command has gone out or failed).
  class Call {
   public:
    explicit Call(StopCount& count) : m_count(count), m_number(++count.m_begun) {}
    ~Call() { ++m_count.m_ended; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    uint32_t Number() const { return m_number; }

   private:
    StopCount& m_count;
    const uint32_t m_number;
  };

  // The stops begun so far: a mark for CalledSince and AskedSince.
  uint32_t Mark() const { return m_begun; }
  // Begun since `mark`.
  bool CalledSince(uint32_t mark) const { return m_begun != mark; }
  // Begun and not yet ended.
  bool UnderWay() const { return m_begun != m_ended; }
  // Begun since `mark`, or one begun before it still under way.
  bool AskedSince(uint32_t mark) const {
    const uint32_t begun = m_begun;
    return begun != mark || begun != m_ended;
  }
  // The stops begun up to `mark` (read before the stop command went out) are
  // carried out: the instrument took a stop after each of them was called.
  void CarriedOut(uint32_t mark) {
    uint32_t done = m_carriedOut;
    while (static_cast<int32_t>(mark - done) > 0 &&
           !m_carriedOut.compare_exchange_weak(done, mark)) {
    }
  }
  bool IsCarriedOut(uint32_t number) const {
    return static_cast<int32_t>(m_carriedOut - number) >= 0;
  }
  // A stop under way whose stop has not reached the instrument yet.
  bool Pending() const {
    const uint32_t begun = m_begun;
    return begun != m_ended && !IsCarriedOut(begun);
  }

 private:
  std::atomic<uint32_t> m_begun{0};
  std::atomic<uint32_t> m_ended{0};
  std::atomic<uint32_t> m_carriedOut{0};
};

}  // namespace rheo
