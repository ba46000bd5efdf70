// Reading and writing measurement files; the layout is in MeasurementFile.md.
#include "DataSet.h"

#include <rw/cstring.h>
#include <rw/rwerr.h>
#include <rw/rwfile.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <unordered_set>

namespace {

// Saves a DataSet as a measurement file and reads one back. SaveDataSet lets WriteAll fill a
// temporary file and moves it over the target only when that succeeded; LoadDataSet lets ReadAll
// fill a new DataSet and hands it out only when the whole file was read. WriteAll and ReadAll walk
// the same sequence of header, segments, channels with one block record per segment, markers and
// end mark, so a change in one needs the same change in the other. Helpers report errors by
// filling a FileFailure and returning false, and exceptions met while writing or reading end up as
// such failures too.
const char kMagic[4] = {'N', 'R', 'X', 'M'};
const char kEnd[4] = {'E', 'N', 'D', '.'};
const unsigned short kFormatVersion = 1;

// Stands in for a block whose class the factory does not know (its library is
// not loaded): keeps the stored bytes and writes them back unchanged.
class OpaqueBlock : public ZoDataBlockBase {
 public:
  // ReadBlock passes the stored bytes in here, so restoreGuts has no part in filling this class.
  // Entry access stays that of the base, and readers therefore see a block with no entries.
  OpaqueBlock(unsigned short classId, std::vector<char> bytes)
      : m_nClass(classId), m_Bytes(std::move(bytes)) {}
  RWCollectable* newSpecies() const override { return new OpaqueBlock(m_nClass, {}); }
  RWCollectable* copy() const override { return new OpaqueBlock(*this); }
  RWClassID isA() const override { return m_nClass; }
  RWspace binaryStoreSize() const override { return RWspace(m_Bytes.size()); }
  // The base saveGuts must not be called first: m_Bytes is the complete stored content, base part
  // included, and a second base part would shift everything after it.
  void saveGuts(RWFile& file) const override {
    if (!m_Bytes.empty()) file.Write(m_Bytes.data(), m_Bytes.size());
  }

 private:
  unsigned short m_nClass;
  std::vector<char> m_Bytes;
};

void WriteText(RWFile& file, const std::string& text) {
  // Passing the size keeps a text with an embedded zero byte whole.
  RWCString(text.c_str(), text.size()).saveOn(file);
}

bool ReadText(RWFile& file, std::string& text) {
  RWCString s;
  // The text is assigned only after the error check, so a failed read leaves the caller's string
  // as it was.
  s.restoreFrom(file);
  if (file.Error()) return false;
  text.assign(s.data(), s.length());
  return true;
}

void WriteBlock(RWFile& file, const ZoDataBlockBase* block) {
  // A missing block is the class word 0 alone, with no length after it; ReadBlock stops at that
  // word and leaves its block null.
  if (!block) {
    file.Write(static_cast<unsigned short>(0));
    return;
  }
  file.Write(static_cast<unsigned short>(block->isA()));
  long lengthAt = file.CurOffset();
  // Placeholder for the length, known only once saveGuts has run. With the class word at offset
  // 100, the length lies at 102 and the content starts at 106; three floats take 24 + 4 + 12 = 40
  // bytes, so end is 146 and 40 is written back at 102.
  file.Write(static_cast<unsigned int>(0));
  long start = file.CurOffset();
  block->saveGuts(file);
  long end = file.CurOffset();
  file.SeekTo(lengthAt);
  file.Write(static_cast<unsigned int>(end - start));
  // Without this seek the next record would overwrite the content just written.
  file.SeekTo(end);
}

bool Fail(FileFailure& failure, unsigned short number, const std::string& text) {
  failure.number = number;
  failure.text = text;
  return false;
}

bool WriteAll(DataSet& data, RWFile& file) {
  file.Write(kMagic, 4);
  file.Write(kFormatVersion);
  // Flags word: written as 0, read by ReadAll and not used further.
  file.Write(static_cast<unsigned short>(0));
  file.Write(data.security);
  file.Write(static_cast<unsigned short>(ZoHeaderTextCount));
  for (int k = 0; k < ZoHeaderTextCount; ++k) {
    file.Write(static_cast<unsigned short>(k));
    WriteText(file, data.header[k]);
  }
  file.Write(static_cast<unsigned int>(data.segments.size()));
  for (const SegmentInfo& s : data.segments) {
    file.Write(static_cast<short>(s.type));
    WriteText(file, s.name);
  }
  file.Write(static_cast<unsigned int>(data.channels.size()));
  for (const ChannelData& c : data.channels) {
    c.id.saveOn(file);
    file.Write(c.blockClass);
    // The file holds no block count per channel, so exactly one record per segment must be
    // written, even when the blocks vector is shorter.
    for (size_t s = 0; s < data.segments.size(); ++s)
      WriteBlock(file, s < c.blocks.size() ? c.blocks[s].get() : nullptr);
  }
  file.Write(static_cast<unsigned int>(data.nextMarkerId));
  // This count must leave out the same entries as the writing loop below, because ReadAll reads
  // exactly that many markers.
  unsigned int markers = 0;
  for (const auto& m : data.markers) markers += m->removed ? 0 : 1;
  file.Write(markers);
  for (const auto& m : data.markers)
    if (!m->removed) m->marker.saveOn(file);
  file.Write(kEnd, 4);
  // Results of the single writes are not looked at above; the file's error state and the flush
  // decide here.
  return !file.Error() && file.Flush();
}

bool ReadBlock(RWFile& file, unsigned short channelClass, std::unique_ptr<ZoDataBlockBase>& block,
               FileFailure& failure) {
  unsigned short classId = 0;
  if (!file.Read(classId)) return Fail(failure, ZoNoraxFileCorrupt, "truncated block record");
  if (classId == 0) return true;
  // Readers take a channel's blocks to be of the channel's class.
  if (classId != channelClass)
    return Fail(failure, ZoNoraxFileCorrupt, "block of another class than its channel");
  unsigned int length = 0;
  // Checked before the length is used, so a damaged value cannot cause a huge allocation below.
  if (!file.Read(length) || length > file.RemainingBytes())
    return Fail(failure, ZoNoraxFileCorrupt, "block length beyond the end of the file");
  long start = file.CurOffset();
  block = MakeBlock(classId);
  if (!block) {
    std::vector<char> bytes(length);
    if (length && !file.Read(bytes.data(), length))
      return Fail(failure, ZoNoraxFileCorrupt, "truncated block");
    block = std::make_unique<OpaqueBlock>(classId, std::move(bytes));
    return true;
  }
  try {
    block->restoreGuts(file);
  } catch (const std::exception& e) {
    return Fail(failure, ZoNoraxFileCorrupt, std::string("block unreadable: ") + e.what());
  }
  if (file.Error() || file.CurOffset() != start + long(length))
    return Fail(failure, ZoNoraxFileCorrupt, "block content does not match its length");
  return true;
}

bool ReadAll(RWFile& file, DataSet& data, FileFailure& failure) {
  char magic[4] = {};
  unsigned short version = 0, flags = 0, headers = 0;
  if (!file.Read(magic, 4) || std::memcmp(magic, kMagic, 4) != 0)
    return Fail(failure, ZoNoraxFileFormat, "not a measurement file");
  if (!file.Read(version) || version == 0 || version > kFormatVersion)
    return Fail(failure, ZoNoraxFileFormat, "unsupported measurement file version");
  if (!file.Read(flags) || !file.Read(data.security) || !file.Read(headers))
    return Fail(failure, ZoNoraxFileCorrupt, "truncated file header");
  for (unsigned h = 0; h < headers; ++h) {
    unsigned short kind = 0;
    std::string text;
    if (!file.Read(kind) || !ReadText(file, text))
      return Fail(failure, ZoNoraxFileCorrupt, "truncated header text");
    if (kind < ZoHeaderTextCount) data.header[kind] = text;  // kinds of newer writers are skipped
  }
  unsigned int segments = 0;
  // A segment takes at least 6 bytes, a 2-byte type and a 4-byte text length, so 60 remaining
  // bytes allow at most 10. The check comes before the resize to keep a damaged count from
  // allocating memory.
  if (!file.Read(segments) || segments > file.RemainingBytes() / 6)
    return Fail(failure, ZoNoraxFileCorrupt, "bad segment count");
  data.segments.resize(segments);
  for (SegmentInfo& s : data.segments)
    if (!file.Read(s.type) || !ReadText(file, s.name))
      return Fail(failure, ZoNoraxFileCorrupt, "truncated segment");
  unsigned int channels = 0;
  // Each channel needs at least a 2-byte class word per segment besides its fixed part: with 3
  // segments the divisor is 28, and 280 remaining bytes allow 10 channels. The ull suffix makes
  // the sum 64-bit, so a large segment count cannot wrap it.
  if (!file.Read(channels) || channels > file.RemainingBytes() / (22 + 2ull * segments))
    return Fail(failure, ZoNoraxFileCorrupt, "bad channel count");
  data.channels.resize(channels);
  for (ChannelData& c : data.channels) {
    c.id.restoreFrom(file);
    if (file.Error() || !file.Read(c.blockClass))
      return Fail(failure, ZoNoraxFileCorrupt, "truncated channel");
    c.blocks.resize(segments);
    for (auto& block : c.blocks)
      if (!ReadBlock(file, c.blockClass, block, failure)) return false;
  }
  unsigned int nextId = 0, markers = 0;
  if (!file.Read(nextId) || !file.Read(markers) || markers > file.RemainingBytes() / 40)
    return Fail(failure, ZoNoraxFileCorrupt, "bad marker count");
  // Id 0 is AddMarker's failure result, so numbering starts at 1 at the lowest. The loop below
  // raises the value where needed: a stored 5 with a marker of id 9 becomes 10.
  data.nextMarkerId = nextId ? nextId : 1;
  std::unordered_set<uint32_t> ids;
  for (unsigned m = 0; m < markers; ++m) {
    auto entry = std::make_shared<MarkerEntry>();
    entry->marker.restoreFrom(file);
    if (file.Error()) return Fail(failure, ZoNoraxFileCorrupt, "truncated marker");
    // A marker is opened by its id: two with one id would be one marker.
    if (!ids.insert(entry->marker.GetId()).second)
      return Fail(failure, ZoNoraxFileCorrupt, "duplicate marker id");
    // Past the highest id, unless that is the last id of all (then AddMarker
    // looks for a free one).
    if (entry->marker.GetId() >= data.nextMarkerId && entry->marker.GetId() != UINT32_MAX)
      data.nextMarkerId = entry->marker.GetId() + 1;
    data.markers.push_back(entry);
  }
  char end[4] = {};
  if (!file.Read(end, 4) || std::memcmp(end, kEnd, 4) != 0)
    return Fail(failure, ZoNoraxFileCorrupt, "end mark missing");
  return true;
}

std::string TemporaryName(const std::string& path) {
  // The process id separates processes and the atomic counter separates saves within one.
  // Appending to path keeps the file in the target's folder, so the final move stays on one
  // volume.
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

}  // namespace

std::unique_ptr<ZoDataBlockBase> MakeBlock(unsigned short blockClass) {
  if (!rwFactoryKnows(RWClassID(blockClass))) return nullptr;
  RWCollectable* made = rwCreateFromFactory(RWClassID(blockClass));
  // Also null when the factory made an object that is no data block; that object is then deleted
  // here.
  auto* block = dynamic_cast<ZoDataBlockBase*>(made);
  if (!block) {
    delete made;
    return nullptr;
  }
  return std::unique_ptr<ZoDataBlockBase>(block);
}

bool SaveDataSet(DataSet& data, const std::string& path, FileFailure& failure) {
  std::string temporary = TemporaryName(path);
  bool written;
  {
    // The inner scope closes the file before it is deleted or moved, which Windows can refuse
    // while it is open.
    RWFile file(temporary.c_str(), "wb+");
    if (!file.isValid()) return Fail(failure, ZoNoraxFileOpen, "cannot create " + temporary);
    try {
      written = WriteAll(data, file);
    } catch (const std::exception& e) {
      written = false;
    }
  }
  if (!written) {
    // The file at path has not been touched yet, so a failed write leaves the earlier measurement
    // intact.
    DeleteFileA(temporary.c_str());
    return Fail(failure, ZoNoraxFileWrite, "writing " + temporary + " failed");
  }
  // Blocks may still read their entries from the file being replaced.
  for (ChannelData& c : data.channels)
    for (auto& block : c.blocks)
      if (block) block->SwapOut();
  if (!MoveFileExA(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    return Fail(failure, ZoNoraxFileWrite, "cannot replace " + path);
  }
  return true;
}

std::shared_ptr<DataSet> LoadDataSet(const std::string& path, FileFailure& failure) {
  if (!RWFile::Exists(path.c_str())) {
    Fail(failure, ZoNoraxFileOpen, "no file " + path);
    return nullptr;
  }
  RWFile file(path.c_str(), "rb");
  if (!file.isValid()) {
    Fail(failure, ZoNoraxFileOpen, "cannot open " + path);
    return nullptr;
  }
  auto data = std::make_shared<DataSet>();
  bool ok;
  try {
    ok = ReadAll(file, *data, failure);
  } catch (const std::exception& e) {
    ok = Fail(failure, ZoNoraxFileCorrupt, e.what());
  }
  // A partly filled data set is released here and never reaches the caller.
  if (!ok) return nullptr;
  return data;
}
