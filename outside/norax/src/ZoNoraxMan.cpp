/*
 * Manages measurement data sets behind small integer handles. A call takes the store lock,
 * resolves the application handle and then the channel, segment or marker handle, works on the
 * shared data set and reports trouble by its return value plus an error kept for the calling
 * thread. Several application handles can share one data set, while open markers and channel lists
 * belong to a single handle. Waiting for a block or marker lock happens outside the store lock, as
 * the holder needs the store lock to release it.
 */
#include <norax/ZoFloatBlock.h>
#include <norax/ZoNoraxMan.h>

#include "DataSet.h"

#include <rw/collect.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

namespace {

// Waits for a marker or block lock of another thread are bounded.
const unsigned long kLockWaitMs = 5000;

RWCollectable* CreateFloatBlock() { return new ZoFloatBlock(); }

const RWFactoryRegistration g_FloatBlockRegistration(CreateFloatBlock, ZoFloatBlock::ClassId,
                                                     "ZoFloatBlock");

}  // namespace

// One application handle. The data set is shared with duplicates of the handle; the two other
// members are its own and end with it.
struct HandleState {
  std::shared_ptr<DataSet> data;
  // Marker handle, 1 to 255, to entry; the shared pointer keeps a removed marker alive while it is
  // open.
  std::map<unsigned char, std::shared_ptr<MarkerEntry>> markers;
  // Arrays given out by OpenChannelList. The handle owns them, and they are freed by
  // CloseChannelList, CloseMeasApp or the manager's destructor.
  std::set<unsigned short*> lists;
};

class NoraxStore {
 public:
  // Guards the handles and the data sets behind them. Pointers from Find, Channel and Block may be
  // used only while it is held, unless the data set is kept alive as in LockDataBlock.
  std::recursive_mutex lock;
  std::map<unsigned short, HandleState> handles;
  unsigned short lastHandle = 0;
  // Separate from the store lock because failures are also recorded after that lock was released.
  // It is the inner one of the two: no code here takes the store lock while holding it.
  std::mutex errorLock;
  // The latest failure of each thread. A later failure replaces it, but a successful call does not
  // clear it, so callers must go by return values first.
  std::map<std::thread::id, std::unique_ptr<ZoError>> errors;

  void Fail(const char* operation, unsigned short number, const std::string& text = std::string()) {
    auto error = std::make_unique<ZoError>("Norax", operation, number, 0,
                                           text.empty() ? nullptr : text.c_str());
    std::lock_guard<std::mutex> guard(errorLock);
    errors[std::this_thread::get_id()] = std::move(error);
  }

  // Null means the error is recorded already. Handle 0 is refused outright, as it is the failure
  // value of the calls that make handles. Erasing other handles leaves the returned pointer valid,
  // since a map does not move its elements.
  HandleState* Find(unsigned short app, const char* operation) {
    auto it = app ? handles.find(app) : handles.end();
    if (it == handles.end()) {
      Fail(operation, ZoNoraxBadHandle, "invalid measurement application handle");
      return nullptr;
    }
    return &it->second;
  }

  ChannelData* Channel(HandleState* h, unsigned short channel, const char* operation) {
    // A null handle state passes through silently, so Channel(Find(...)) records the first failure
    // and does not overwrite it.
    if (!h) return nullptr;
    if (channel == 0 || channel > h->data->channels.size()) {
      Fail(operation, ZoNoraxBadChannel, "invalid channel handle");
      return nullptr;
    }
    // Channel handles are the index + 1. The pointer leads into a vector that AddChannel can
    // reallocate.
    return &h->data->channels[channel - 1];
  }

  // Segment handles are the segment index + 1.
  long SegmentOfHandle(HandleState* h, unsigned short segment, const char* operation) {
    if (!h) return -1;
    if (segment == 0 || segment > h->data->segments.size()) {
      Fail(operation, ZoNoraxBadSegment, "invalid segment handle");
      return -1;
    }
    return long(segment) - 1;
  }

  // Resolves all three handles, stopping at the first bad one. Indexing blocks with the segment
  // number relies on each channel having one blocks element per segment, which AddChannel and
  // AddSegment keep up; the element itself may be null.
  ZoDataBlockBase* Block(unsigned short app, unsigned short channel, unsigned short segment,
                         const char* operation) {
    HandleState* h = Find(app, operation);
    ChannelData* c = Channel(h, channel, operation);
    long s = c ? SegmentOfHandle(h, segment, operation) : -1;
    if (s < 0) return nullptr;
    ZoDataBlockBase* block = c->blocks[s].get();
    if (!block) Fail(operation, ZoNoraxBadSegment, "the channel has no block in this segment");
    return block;
  }

  // Returns shared ownership, so the entry stays alive when a caller such as LockMarker lets go of
  // the store lock.
  std::shared_ptr<MarkerEntry> Marker(unsigned short app, unsigned char marker,
                                      const char* operation) {
    HandleState* h = Find(app, operation);
    if (!h) return nullptr;
    auto it = h->markers.find(marker);
    if (it == h->markers.end()) {
      Fail(operation, ZoNoraxBadMarker, "invalid marker handle");
      return nullptr;
    }
    return it->second;
  }

  // Starts after the last number given out, so a closed handle's number is not reused at once.
  // After 65535 the cast to 16 bits gives 0, which is skipped, and the search goes on with 1.
  unsigned short NewHandle(std::shared_ptr<DataSet> data, const char* operation) {
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
      unsigned short candidate = static_cast<unsigned short>(lastHandle + 1 + tries);
      if (candidate == 0 || handles.count(candidate)) continue;
      lastHandle = candidate;
      handles[candidate].data = std::move(data);
      return candidate;
    }
    Fail(operation, ZoNoraxTooMany, "no free measurement application handle");
    return 0;
  }

  // Takes the store lock itself, so the header getters need none. The index is not checked here:
  // callers pass a constant or, like GetHeaderText, check it first. A bad handle empties the text.
  bool HeaderText(unsigned short app, ZoHeaderText which, RWCString& text, const char* operation) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    HandleState* h = Find(app, operation);
    if (!h) {
      text = "";
      return false;
    }
    const std::string& value = h->data->header[which];
    text = RWCString(value.c_str(), value.size());
    return true;
  }
};

#define GUARD std::lock_guard<std::recursive_mutex> guard(m_pStore->lock)

ZoNoraxMan::ZoNoraxMan() : ZoErrorHandler("Norax"), m_pStore(new NoraxStore) {}

ZoNoraxMan::~ZoNoraxMan() {
  for (auto& entry : m_pStore->handles)
    for (unsigned short* list : entry.second.lists) delete[] list;
  delete m_pStore;
}

bool ZoNoraxMan::IsErrorSet() const {
  std::lock_guard<std::mutex> guard(m_pStore->errorLock);
  auto it = m_pStore->errors.find(std::this_thread::get_id());
  return it != m_pStore->errors.end() && it->second;
}

// With keep set, the caller gets a copy and the error stays; without it, the error is handed over
// and the thread has none left. The caller owns the object in both cases.
ZoError* ZoNoraxMan::GetError(short keep) {
  std::lock_guard<std::mutex> guard(m_pStore->errorLock);
  auto it = m_pStore->errors.find(std::this_thread::get_id());
  if (it == m_pStore->errors.end() || !it->second) return nullptr;
  if (keep) return new ZoError(*it->second);
  // Released before the erase, which would otherwise delete the object about to be returned.
  ZoError* error = it->second.release();
  m_pStore->errors.erase(it);
  return error;
}

// ---- Applications ----

unsigned short ZoNoraxMan::DuplicateHandle(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "DuplicateHandle");
  // The new handle shares the data set rather than copying it, so changes through one handle show
  // through the other. It starts with no open markers and no lists.
  return h ? m_pStore->NewHandle(h->data, "DuplicateHandle") : 0;
}

// Frees the channel lists still open on this handle. The data set itself goes only when no other
// handle and no running LockDataBlock call holds it.
bool ZoNoraxMan::CloseMeasApp(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "CloseMeasApp");
  if (!h) return false;
  for (unsigned short* list : h->lists) delete[] list;
  m_pStore->handles.erase(app);
  return true;
}

// True when both handles lead to the same data set; two sets with equal content are not equal.
bool ZoNoraxMan::IsEqual(unsigned short app, unsigned short other) {
  GUARD;
  HandleState* a = m_pStore->Find(app, "IsEqual");
  HandleState* b = a ? m_pStore->Find(other, "IsEqual") : nullptr;
  return a && b && a->data == b->data;
}

bool ZoNoraxMan::IsModified(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "IsModified");
  return h && h->data->modified;
}

bool ZoNoraxMan::SetModified(unsigned short app, bool modified) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "SetModified");
  if (!h) return false;
  h->data->modified = modified;
  if (modified) ++h->data->changes;
  return true;
}

unsigned long ZoNoraxMan::GetChangeCount(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetChangeCount");
  return h ? h->data->changes : 0;
}

// Of the calls here only SetValue raises this count; appending raises just the change count.
unsigned long ZoNoraxMan::GetEditCount(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetEditCount");
  return h ? h->data->edits : 0;
}

// Flags are numbered 0 to 15, one per bit of the dirty word: flag 3 sets or clears 1 << 3 = 8.
// Setting also marks the set modified and raises the change count, even if the bit was set
// already; clearing touches neither.
bool ZoNoraxMan::SetDirtyFlag(unsigned short app, short flag, short value) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "SetDirtyFlag");
  if (!h) return false;
  if (flag < 0 || flag > 15) {
    m_pStore->Fail("SetDirtyFlag", ZoNoraxBadArgument, "dirty flag out of range");
    return false;
  }
  unsigned short bit = static_cast<unsigned short>(1u << flag);
  if (value) {
    h->data->dirty |= bit;
    h->data->modified = true;
    ++h->data->changes;
  } else {
    h->data->dirty &= static_cast<unsigned short>(~bit);
  }
  return true;
}

unsigned short ZoNoraxMan::GetDirtyFlags(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetDirtyFlags");
  return h ? h->data->dirty : 0;
}

unsigned short ZoNoraxMan::GetSecurityStatus(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetSecurityStatus");
  return h ? h->data->security : 0;
}

// ---- Header texts ----

bool ZoNoraxMan::GetCompany(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderCompany, t, "GetCompany");
}
bool ZoNoraxMan::GetOperator(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderOperator, t, "GetOperator");
}
bool ZoNoraxMan::GetDate(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderDate, t, "GetDate");
}
bool ZoNoraxMan::GetTime(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderTime, t, "GetTime");
}
bool ZoNoraxMan::GetProgramName(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderProgramName, t, "GetProgramName");
}
bool ZoNoraxMan::GetProgramVersion(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderProgramVersion, t, "GetProgramVersion");
}
bool ZoNoraxMan::GetSubstName(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderSubstName, t, "GetSubstName");
}
bool ZoNoraxMan::GetSubstNumber(unsigned short a, RWCString& t) {
  return m_pStore->HeaderText(a, ZoHeaderSubstNumber, t, "GetSubstNumber");
}

// An empty legend returns false as well, but records no error.
bool ZoNoraxMan::GetLegendText(unsigned short app, RWCString& text) {
  return m_pStore->HeaderText(app, ZoHeaderLegend, text, "GetLegendText") && !text.isNull();
}

bool ZoNoraxMan::GetHeaderText(unsigned short app, ZoHeaderText which, RWCString& text) {
  if (which < 0 || which >= ZoHeaderTextCount) {
    m_pStore->Fail("GetHeaderText", ZoNoraxBadArgument, "no such header text");
    text = "";
    return false;
  }
  return m_pStore->HeaderText(app, which, text, "GetHeaderText");
}

// ---- Channels ----

unsigned short ZoNoraxMan::OpenChannel(unsigned short app, const ZoChannelId& id) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "OpenChannel");
  if (!h) return 0;
  // The first channel in stored order that the mask in id accepts wins. Nothing is reserved, so
  // the result is simply index + 1 and the same channel can be opened many times.
  const auto& channels = h->data->channels;
  for (size_t i = 0; i < channels.size(); ++i)
    if (id.Matches(channels[i].id)) return static_cast<unsigned short>(i + 1);
  m_pStore->Fail("OpenChannel", ZoNoraxBadChannel, "no channel matches the id");
  return 0;
}

// Unlike OpenChannel, finding no match records no error, which suits a plain query.
bool ZoNoraxMan::ExistChannel(unsigned short app, const ZoChannelId& id) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "ExistChannel");
  if (!h) return false;
  for (const ChannelData& c : h->data->channels)
    if (id.Matches(c.id)) return true;
  return false;
}

bool ZoNoraxMan::CloseChannel(unsigned short app, unsigned short channel) {
  GUARD;
  return m_pStore->Channel(m_pStore->Find(app, "CloseChannel"), channel, "CloseChannel") != nullptr;
}

// Returns the handles of the matching channels, ended by a 0: matches at indexes 0 and 3 give {1,
// 4, 0}, no match gives {0}. Null means a bad application handle. The array stays the property of
// the handle and must be given back through CloseChannelList, not deleted.
unsigned short* ZoNoraxMan::OpenChannelList(unsigned short app, const ZoChannelId& id) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "OpenChannelList");
  if (!h) return nullptr;
  std::vector<unsigned short> found;
  const auto& channels = h->data->channels;
  for (size_t i = 0; i < channels.size(); ++i)
    if (id.Matches(channels[i].id)) found.push_back(static_cast<unsigned short>(i + 1));
  auto* list = new unsigned short[found.size() + 1];
  std::copy(found.begin(), found.end(), list);
  list[found.size()] = 0;
  h->lists.insert(list);
  return list;
}

bool ZoNoraxMan::CloseChannelList(unsigned short app, unsigned short* list) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "CloseChannelList");
  if (!h) return false;
  // Only a pointer still in the set is deleted, so a null, foreign or already closed list fails
  // here without a second delete. A list from a duplicate handle counts as foreign.
  if (!h->lists.erase(list)) {
    m_pStore->Fail("CloseChannelList", ZoNoraxBadArgument, "not a list of this handle");
    return false;
  }
  delete[] list;
  return true;
}

unsigned short ZoNoraxMan::GetChannelType(unsigned short app, unsigned short channel) {
  GUARD;
  ChannelData* c =
      m_pStore->Channel(m_pStore->Find(app, "GetChannelType"), channel, "GetChannelType");
  return c ? c->blockClass : 0;
}

long ZoNoraxMan::GetChannelCount(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetChannelCount");
  return h ? long(h->data->channels.size()) : 0;
}

bool ZoNoraxMan::GetChannelId(unsigned short app, unsigned short channel, ZoChannelId& id) {
  GUARD;
  ChannelData* c = m_pStore->Channel(m_pStore->Find(app, "GetChannelId"), channel, "GetChannelId");
  if (c) id = c->id;
  return c != nullptr;
}

// ---- Segments ----

long ZoNoraxMan::GetSegmentCount(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetSegmentCount");
  return h ? long(h->data->segments.size()) : 0;
}

unsigned short ZoNoraxMan::OpenSegment(unsigned short app, long segment) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "OpenSegment");
  if (!h) return 0;
  // The upper bound keeps the handle in 16 bits: index 65534 gives 65535, while 65535 + 1 would
  // wrap to 0, the failure value.
  if (segment < 0 || size_t(segment) >= h->data->segments.size() || segment >= 0xFFFF) {
    m_pStore->Fail("OpenSegment", ZoNoraxBadSegment, "segment index out of range");
    return 0;
  }
  return static_cast<unsigned short>(segment + 1);
}

bool ZoNoraxMan::CloseSegment(unsigned short app, unsigned short segmentHandle) {
  GUARD;
  return m_pStore->SegmentOfHandle(m_pStore->Find(app, "CloseSegment"), segmentHandle,
                                   "CloseSegment") >= 0;
}

short ZoNoraxMan::GetSegmentTypeIndex(unsigned short app, long segment) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetSegmentTypeIndex");
  if (!h) return -1;
  if (segment < 0 || size_t(segment) >= h->data->segments.size()) {
    m_pStore->Fail("GetSegmentTypeIndex", ZoNoraxBadSegment, "segment index out of range");
    return -1;
  }
  return h->data->segments[segment].type;
}

// ---- Values ----

long ZoNoraxMan::GetDataCount(unsigned short app, unsigned short channel,
                              unsigned short segmentHandle) {
  GUARD;
  ZoDataBlockBase* block = m_pStore->Block(app, channel, segmentHandle, "GetDataCount");
  return block ? long(block->GetEntryCount()) : 0;
}

namespace {

// The blocks a range selects in segment order, with the entries to skip at the start of each.
struct Selection {
  std::vector<ZoDataBlockBase*> blocks;
  std::vector<unsigned long> skip;
};

// The first value applies to the first segment only; negative bounds count as 0. With three
// segments and a range from segment 1, value 10, the blocks of segments 1 and 2 come out with
// skips 10 and 0.
Selection Select(ChannelData& c, const ZoRange& range) {
  Selection out;
  const long firstSegment = range.GetFirstSegment() > 0 ? range.GetFirstSegment() : 0;
  const long firstValue = range.GetFirstValue() > 0 ? range.GetFirstValue() : 0;
  for (long s = firstSegment; s < long(c.blocks.size()); ++s) {
    if (range.IsLeftOut(int(s)) || !c.blocks[s]) continue;
    out.blocks.push_back(c.blocks[s].get());
    out.skip.push_back(s == firstSegment ? static_cast<unsigned long>(firstValue) : 0);
  }
  return out;
}

}  // namespace

// Builds a new block that joins the selected ones, and the caller owns it. An empty selection
// gives null without recording an error, as does a float selection with no values in it.
ZoDataBlockBase* ZoNoraxMan::GetData(unsigned short app, unsigned short channel,
                                     const ZoRange& range) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetData");
  ChannelData* c = m_pStore->Channel(h, channel, "GetData");
  if (!c) return nullptr;
  const Selection selected = Select(*c, range);
  if (selected.blocks.empty()) return nullptr;
  if (c->blockClass == ZoFloatBlock::ClassId) {
    auto result = std::make_unique<ZoFloatBlock>();
    for (size_t i = 0; i < selected.blocks.size(); ++i) {
      auto* block = dynamic_cast<ZoFloatBlock*>(selected.blocks[i]);
      unsigned long n = block ? block->GetEntryCount() : 0;
      // The comparison also guards the unsigned subtraction. Blocks of 100 and 50 entries with
      // skips 30 and 0 add 70 and 50, so the result has 120.
      if (selected.skip[i] < n)
        result->Append(block->Values() + selected.skip[i], n - selected.skip[i]);
    }
    if (result->GetEntryCount() == 0) return nullptr;
    // Append does not touch the limits, so they are worked out once at the end.
    result->UpdateMinMax();
    return result.release();
  }
  auto* result = dynamic_cast<ZoDataBlockBase*>(selected.blocks[0]->copy());
  if (!result) return nullptr;
  for (size_t i = 1; i < selected.blocks.size(); ++i) {
    unsigned long n = selected.blocks[i]->GetEntryCount();
    t_picture* records = n ? selected.blocks[i]->GetRecordArray() : nullptr;
    if (records) result->AppendPictures(records, n);
  }
  return result;
}

// Returns how many values the range holds, not how many were copied, so a null target asks for the
// size needed. With 120 values and a capacity of 100, 100 are copied and 120 returned. -1 means an
// error was recorded.
long ZoNoraxMan::CopyValues(unsigned short app, unsigned short channel, const ZoRange& range,
                            double* target, long capacity) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "CopyValues");
  ChannelData* c = m_pStore->Channel(h, channel, "CopyValues");
  if (!c) return -1;
  if (c->blockClass != ZoFloatBlock::ClassId) {
    m_pStore->Fail("CopyValues", ZoNoraxWrongBlockType, "not a float channel");
    return -1;
  }
  const Selection selected = Select(*c, range);
  long total = 0;
  for (size_t i = 0; i < selected.blocks.size(); ++i) {
    auto* block = dynamic_cast<ZoFloatBlock*>(selected.blocks[i]);
    const unsigned long n = block ? block->GetEntryCount() : 0;
    if (selected.skip[i] >= n) continue;
    const float* values = block->Values() + selected.skip[i];
    const long count = long(n - selected.skip[i]);
    // For blocks of 70 and 50 and capacity 100, the second gets min(50, 100 - 70) = 30. Once total
    // exceeds the capacity the difference is negative and max makes it 0.
    const long room = target ? std::max(0L, std::min(count, capacity - total)) : 0;
    for (long k = 0; k < room; ++k) target[total + k] = values[k];
    total += count;
  }
  return total;
}

// A failure and a stored no-value entry both come back as NaN; only the failure records an error.
double ZoNoraxMan::GetValue(unsigned short app, unsigned short channel,
                            unsigned short segmentHandle, long index) {
  GUARD;
  ZoDataBlockBase* block = m_pStore->Block(app, channel, segmentHandle, "GetValue");
  if (!block) return ZoNoValueDouble();
  if (index < 0 || static_cast<unsigned long>(index) >= block->GetEntryCount()) {
    m_pStore->Fail("GetValue", ZoNoraxBadIndex, "entry index out of range");
    return ZoNoValueDouble();
  }
  return block->GetEntryValue(static_cast<unsigned long>(index));
}

// value points to an entry in the block's own format: a float block copies 4 bytes from it, so it
// must point to a float, not a double.
bool ZoNoraxMan::SetValue(unsigned short app, unsigned short channel, unsigned short segmentHandle,
                          long index, const void* value) {
  GUARD;
  ZoDataBlockBase* block = m_pStore->Block(app, channel, segmentHandle, "SetValue");
  if (!block) return false;
  if (!value) {
    m_pStore->Fail("SetValue", ZoNoraxBadArgument, "no value");
    return false;
  }
  if (!block->CanWrite()) {
    m_pStore->Fail("SetValue", ZoNoraxLocked, "the data block is locked by another thread");
    return false;
  }
  if (index < 0 || static_cast<unsigned long>(index) >= block->GetEntryCount() ||
      !block->SetEntryValue(static_cast<unsigned long>(index), value)) {
    m_pStore->Fail("SetValue", ZoNoraxBadIndex, "entry index out of range");
    return false;
  }
  DataSet& data = *m_pStore->handles[app].data;
  data.modified = true;
  ++data.changes;
  ++data.edits;
  return true;
}

int ZoNoraxMan::CanLockDataBlock(unsigned short app, unsigned short channel,
                                 unsigned short segmentHandle) {
  GUARD;
  ZoDataBlockBase* block = m_pStore->Block(app, channel, segmentHandle, "CanLockDataBlock");
  return block && block->CanLock() ? 1 : 0;
}

// Looks the block up under the store lock but waits for it after the inner scope has ended.
// Waiting with the store lock held would stop the owner from calling UnlockDataBlock, so the wait
// could only time out while all other calls stood still.
bool ZoNoraxMan::LockDataBlock(unsigned short app, unsigned short channel,
                               unsigned short segmentHandle) {
  ZoDataBlockBase* block;
  std::shared_ptr<DataSet> keep;
  {
    GUARD;
    block = m_pStore->Block(app, channel, segmentHandle, "LockDataBlock");
    if (!block) return false;
    keep = m_pStore->handles[app].data;  // blocks live as long as their data set
  }
  if (!block->Lock(kLockWaitMs)) {
    m_pStore->Fail("LockDataBlock", ZoNoraxLocked, "the data block is locked by another thread");
    return false;
  }
  return true;
}

bool ZoNoraxMan::UnlockDataBlock(unsigned short app, unsigned short channel,
                                 unsigned short segmentHandle) {
  GUARD;
  ZoDataBlockBase* block = m_pStore->Block(app, channel, segmentHandle, "UnlockDataBlock");
  if (!block) return false;
  if (!block->Unlock()) {
    m_pStore->Fail("UnlockDataBlock", ZoNoraxNotLocked,
                   "the calling thread holds no lock on the block");
    return false;
  }
  return true;
}

// ---- Markers ----

namespace {

std::vector<std::shared_ptr<MarkerEntry>> LiveMarkers(const DataSet& data) {
  std::vector<std::shared_ptr<MarkerEntry>> live;
  for (const auto& m : data.markers)
    if (!m->removed) live.push_back(m);
  return live;
}

// Gives the lowest free number, so with 1, 2 and 3 open and 2 closed again, the next marker opened
// is 2. Opening the same marker twice gives two independent handles to one entry.
unsigned char OpenEntry(NoraxStore* store, HandleState* h, std::shared_ptr<MarkerEntry> entry) {
  // The counter is wider than the handle: an unsigned char never exceeds 255 and the loop would
  // not end when all are taken.
  for (unsigned candidate = 1; candidate <= 255; ++candidate)
    if (!h->markers.count(static_cast<unsigned char>(candidate))) {
      h->markers[static_cast<unsigned char>(candidate)] = std::move(entry);
      return static_cast<unsigned char>(candidate);
    }
  store->Fail("OpenMarker", ZoNoraxTooMany, "255 markers are open on this handle");
  return 0;
}

}  // namespace

long ZoNoraxMan::GetMarkerCount(unsigned short app) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "GetMarkerCount");
  return h ? long(LiveMarkers(*h->data).size()) : 0;
}

// Opens by position among the live markers. Positions shift when an earlier marker is removed,
// whereas ids stay, so the argument's type matters: 0 is a position, 0u an id.
unsigned char ZoNoraxMan::OpenMarker(unsigned short app, int index) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "OpenMarker");
  if (!h) return 0;
  auto live = LiveMarkers(*h->data);
  if (index < 0 || size_t(index) >= live.size()) {
    m_pStore->Fail("OpenMarker", ZoNoraxBadMarker, "marker index out of range");
    return 0;
  }
  return OpenEntry(m_pStore, h, live[index]);
}

unsigned char ZoNoraxMan::OpenMarker(unsigned short app, unsigned int id) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "OpenMarker");
  if (!h) return 0;
  for (const auto& m : h->data->markers)
    if (!m->removed && m->marker.GetId() == id) return OpenEntry(m_pStore, h, m);
  m_pStore->Fail("OpenMarker", ZoNoraxBadMarker, "no marker with this id");
  return 0;
}

// Without this overload an unsigned long argument would be ambiguous between int and unsigned int.
// Ids have 32 bits, so higher bits are dropped.
unsigned char ZoNoraxMan::OpenMarker(unsigned short app, unsigned long id) {
  return OpenMarker(app, static_cast<unsigned int>(id));
}

// Like LockDataBlock, waits outside the store lock; the shared pointer keeps the entry alive even
// if its handle is closed meanwhile.
bool ZoNoraxMan::LockMarker(unsigned short app, unsigned char marker) {
  std::shared_ptr<MarkerEntry> entry;
  {
    GUARD;
    entry = m_pStore->Marker(app, marker, "LockMarker");
  }
  if (!entry) return false;
  if (!entry->lock.Lock(kLockWaitMs)) {
    m_pStore->Fail("LockMarker", ZoNoraxLocked, "the marker is locked by another thread");
    return false;
  }
  return true;
}

// The pointer leads into the shared entry and is sure to be valid only while the marker handle is
// open. The marker's lock is neither taken nor tested, and edits through the pointer leave the
// modified flag and change count alone until SetModified is called.
ZoMarker* ZoNoraxMan::GetMarker(unsigned short app, unsigned char marker) {
  GUARD;
  auto entry = m_pStore->Marker(app, marker, "GetMarker");
  if (!entry) return nullptr;
  if (entry->removed) {
    m_pStore->Fail("GetMarker", ZoNoraxBadMarker, "the marker was removed");
    return nullptr;
  }
  return &entry->marker;
}

bool ZoNoraxMan::UnlockMarker(unsigned short app, unsigned char marker) {
  GUARD;
  auto entry = m_pStore->Marker(app, marker, "UnlockMarker");
  if (!entry) return false;
  if (!entry->lock.Unlock()) {
    m_pStore->Fail("UnlockMarker", ZoNoraxNotLocked,
                   "the calling thread holds no lock on the marker");
    return false;
  }
  return true;
}

// Gives up the handle only. A lock taken through it should be released first, as UnlockMarker no
// longer finds this number afterwards.
bool ZoNoraxMan::CloseMarker(unsigned short app, unsigned char marker) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "CloseMarker");
  if (!h) return false;
  if (!h->markers.erase(marker)) {
    m_pStore->Fail("CloseMarker", ZoNoraxBadMarker, "invalid marker handle");
    return false;
  }
  return true;
}

// Takes the marker out of the data set for all handles. Marker handles that have it open,
// including the one used here, remain and must still be closed, but GetMarker refuses them from
// now on.
bool ZoNoraxMan::RemoveMarker(unsigned short app, unsigned char marker) {
  GUARD;
  auto entry = m_pStore->Marker(app, marker, "RemoveMarker");
  if (!entry) return false;
  if (entry->removed) {
    m_pStore->Fail("RemoveMarker", ZoNoraxBadMarker, "the marker was removed");
    return false;
  }
  if (!entry->lock.IsFreeForMe()) {
    m_pStore->Fail("RemoveMarker", ZoNoraxLocked, "the marker is locked by another thread");
    return false;
  }
  // Open handles keep the entry (and the object GetMarker gave out) alive.
  entry->removed = true;
  auto& markers = m_pStore->handles[app].data->markers;
  markers.erase(std::remove(markers.begin(), markers.end(), entry), markers.end());
  m_pStore->handles[app].data->modified = true;
  ++m_pStore->handles[app].data->changes;
  return true;
}

// ---- Host side ----

unsigned short ZoNoraxMan::CreateMeasApp(const char* legendText) {
  GUARD;
  auto data = std::make_shared<DataSet>();
  if (legendText) data->header[ZoHeaderLegend] = legendText;
  return m_pStore->NewHandle(std::move(data), "CreateMeasApp");
}

bool ZoNoraxMan::SetHeaderText(unsigned short app, ZoHeaderText which, const char* text) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "SetHeaderText");
  if (!h) return false;
  if (which < 0 || which >= ZoHeaderTextCount) {
    m_pStore->Fail("SetHeaderText", ZoNoraxBadArgument, "no such header text");
    return false;
  }
  h->data->header[which] = text ? text : "";
  h->data->modified = true;
  ++h->data->changes;
  return true;
}

bool ZoNoraxMan::SetSecurityStatus(unsigned short app, unsigned short status) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "SetSecurityStatus");
  if (!h) return false;
  h->data->security = status;
  return true;
}

unsigned short ZoNoraxMan::AddChannel(unsigned short app, const ZoChannelId& id,
                                      unsigned short blockClass) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "AddChannel");
  if (!h) return 0;
  DataSet& data = *h->data;
  if (data.channels.size() >= 0xFFFF) {
    m_pStore->Fail("AddChannel", ZoNoraxTooMany, "too many channels");
    return 0;
  }
  // Built apart and added to the set last, so a class the factory cannot make leaves the data set
  // unchanged.
  ChannelData channel;
  channel.id = id;
  channel.blockClass = blockClass;
  for (size_t s = 0; s < data.segments.size(); ++s) {
    channel.blocks.push_back(MakeBlock(blockClass));
    if (!channel.blocks.back()) {
      m_pStore->Fail("AddChannel", ZoNoraxWrongBlockType,
                     "the collectable factory makes no data block of this class");
      return 0;
    }
  }
  // With no segments the loop made nothing, so one block is made as a test; a bad class is thus
  // refused here and not found out by AddSegment.
  if (data.segments.empty() && !MakeBlock(blockClass)) {
    m_pStore->Fail("AddChannel", ZoNoraxWrongBlockType,
                   "the collectable factory makes no data block of this class");
    return 0;
  }
  data.channels.push_back(std::move(channel));
  data.modified = true;
  ++data.changes;
  return static_cast<unsigned short>(data.channels.size());
}

// Returns the index of the new segment, not a handle: AppendValues and AppendPictures take it as
// it is, the calls with a segment handle need OpenSegment first.
long ZoNoraxMan::AddSegment(unsigned short app, short typeIndex, const char* name) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "AddSegment");
  if (!h) return -1;
  DataSet& data = *h->data;
  if (data.segments.size() >= 0xFFFE) {
    m_pStore->Fail("AddSegment", ZoNoraxTooMany, "too many segments");
    return -1;
  }
  // Each channel gets an element for the new segment, which keeps blocks as long as segments;
  // Block relies on that.
  for (ChannelData& c : data.channels) c.blocks.push_back(MakeBlock(c.blockClass));
  data.segments.push_back({typeIndex, name ? name : ""});
  data.modified = true;
  ++data.changes;
  return long(data.segments.size()) - 1;
}

bool ZoNoraxMan::AppendValues(unsigned short app, unsigned short channel, long segment,
                              const float* values, long count) {
  GUARD;
  if (count < 0 || (count > 0 && !values)) {
    m_pStore->Fail("AppendValues", ZoNoraxBadArgument, "bad value array");
    return false;
  }
  // Tested before the cast below, since -1 and 65535 would both turn into handle 0 and 65536 into
  // handle 1, another segment.
  if (segment < 0 || segment >= 0xFFFF) {
    m_pStore->Fail("AppendValues", ZoNoraxBadSegment, "segment index out of range");
    return false;
  }
  ZoDataBlockBase* base =
      m_pStore->Block(app, channel, static_cast<unsigned short>(segment + 1), "AppendValues");
  if (!base) return false;
  auto* block = dynamic_cast<ZoFloatBlock*>(base);
  if (!block) {
    m_pStore->Fail("AppendValues", ZoNoraxWrongBlockType, "not a float channel");
    return false;
  }
  if (!block->CanWrite()) {
    m_pStore->Fail("AppendValues", ZoNoraxLocked, "the data block is locked by another thread");
    return false;
  }
  block->Append(values, static_cast<unsigned long>(count));
  m_pStore->handles[app].data->modified = true;
  ++m_pStore->handles[app].data->changes;
  return true;
}

bool ZoNoraxMan::AppendPictures(unsigned short app, unsigned short channel, long segment,
                                t_picture* records, unsigned long count) {
  GUARD;
  if (segment < 0 || segment >= 0xFFFF) {
    m_pStore->Fail("AppendPictures", ZoNoraxBadSegment, "segment index out of range");
    return false;
  }
  ZoDataBlockBase* block =
      m_pStore->Block(app, channel, static_cast<unsigned short>(segment + 1), "AppendPictures");
  if (!block) return false;
  if (!records || !block->AppendPictures(records, count)) {
    m_pStore->Fail("AppendPictures", ZoNoraxWrongBlockType,
                   "the channel's block takes no pictures");
    return false;
  }
  m_pStore->handles[app].data->modified = true;
  ++m_pStore->handles[app].data->changes;
  return true;
}

// Stores a copy under a fresh id and ignores the id the caller's marker carries. The result is
// that id, not a marker handle; 0 means failure.
uint32_t ZoNoraxMan::AddMarker(unsigned short app, const ZoMarker& marker) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "AddMarker");
  if (!h) return 0;
  auto entry = std::make_shared<MarkerEntry>();
  entry->marker = marker;
  // The next id that no marker of the set has (0 means none and is never
  // handed out); after the last id the count starts again from 1.
  std::unordered_set<uint32_t> used;
  for (const auto& m : h->data->markers) used.insert(m->marker.GetId());
  uint32_t id = h->data->nextMarkerId;
  while (id == 0 || used.count(id)) ++id;
  h->data->nextMarkerId = id + 1;
  entry->marker.SetId(id);
  h->data->markers.push_back(entry);
  h->data->modified = true;
  ++h->data->changes;
  return id;
}

bool ZoNoraxMan::SaveMeasApp(unsigned short app, const char* path) {
  GUARD;
  HandleState* h = m_pStore->Find(app, "SaveMeasApp");
  if (!h) return false;
  if (!path || !*path) {
    m_pStore->Fail("SaveMeasApp", ZoNoraxBadArgument, "no file name");
    return false;
  }
  DataSet& data = *h->data;
  std::string previousLegend = data.header[ZoHeaderLegend];
  // The legend is set before saving so that the data handed to SaveDataSet already carries the new
  // path; a failed save puts the old one back.
  data.header[ZoHeaderLegend] = path;
  FileFailure failure;
  if (!SaveDataSet(data, path, failure)) {
    data.header[ZoHeaderLegend] = previousLegend;
    m_pStore->Fail("SaveMeasApp", failure.number, failure.text);
    return false;
  }
  data.modified = false;
  data.dirty = 0;
  return true;
}

unsigned short ZoNoraxMan::LoadMeasApp(const char* path) {
  GUARD;
  if (!path || !*path) {
    m_pStore->Fail("LoadMeasApp", ZoNoraxBadArgument, "no file name");
    return 0;
  }
  FileFailure failure;
  std::shared_ptr<DataSet> data = LoadDataSet(path, failure);
  if (!data) {
    m_pStore->Fail("LoadMeasApp", failure.number, failure.text);
    return 0;
  }
  // The path used for loading replaces whatever legend the loaded set has.
  data->header[ZoHeaderLegend] = path;
  data->modified = false;
  return m_pStore->NewHandle(std::move(data), "LoadMeasApp");
}

ZoNoraxMan* Norax(int which) {
  // Never destroyed: at process end the libraries that own block classes
  // (pictures) may already be unloaded, and destroying their blocks then
  // would call code that is gone. Hosts close their handles before that.
  static ZoNoraxMan* manager = new ZoNoraxMan;
  // Any value but 0 gives null, though the first call creates the manager in either case.
  return which == 0 ? manager : nullptr;
}
