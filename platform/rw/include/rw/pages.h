// Fresh memory costs a page fault at the first touch of every page, which
// under Wine in a virtual machine adds up to tens of milliseconds for a block
// of some megabytes (a long channel, a column, a large picture). Locking the
// block has the system supply all its pages in one go, and they stay in place
// when it is unlocked at once. Where the lock is refused (Windows' small
// default working-set quota) nothing changes: the pages come on demand.
#pragma once

#include <windows.h>

#include <cstddef>

inline void RWSupplyPages(void* block, size_t bytes) {
  constexpr size_t kWorthIt = size_t(1) << 20;
  if (block && bytes >= kWorthIt && VirtualLock(block, bytes)) VirtualUnlock(block, bytes);
}
