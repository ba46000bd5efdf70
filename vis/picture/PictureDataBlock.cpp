#include "PictureDataBlock.h"

#include <rw/rwfile.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// The block's swap file: created empty in the temporary folder, open for
// the life of the last block that may name it, then deleted. Every open swap
// file is listed by name, so that a block given records that name another
// block's swap file can keep that file alive too.
class PictureSwapFile {
 public:
  static std::shared_ptr<PictureSwapFile> Create() {
    auto file = std::make_shared<PictureSwapFile>();
    if (file->name[0]) {
      std::lock_guard<std::mutex> guard(ListLock());
      List()[Key(file->name)] = file;
    }
    return file;
  }
  // The open swap file of that name; none when `path` names no swap file.
  static std::shared_ptr<PictureSwapFile> Find(const char* path) {
    if (!path || !path[0]) return nullptr;
    std::lock_guard<std::mutex> guard(ListLock());
    auto it = List().find(Key(path));
    return it == List().end() ? nullptr : it->second.lock();
  }

  PictureSwapFile() {
    char folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH || !GetTempFileNameA(folder, "TVL", 0, name)) {
      name[0] = 0;
      error = GetLastError();
      return;
    }
    handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  ~PictureSwapFile() {
    if (name[0]) {
      std::lock_guard<std::mutex> guard(ListLock());
      auto it = List().find(Key(name));
      if (it != List().end() && it->second.expired()) List().erase(it);
    }
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (name[0]) DeleteFileA(name);
  }
  // Appends the bytes at the end; their offset, or false.
  bool Append(const uint8_t* bytes, uint32_t count, uint32_t& at) {
    if (handle == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end = {};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &end, FILE_END) || end.QuadPart > 0xFFFFFFFFll)
      return false;
    if (uint64_t(end.QuadPart) + count > 0xFFFFFFFFull) return false;
    DWORD written = 0;
    if (!WriteFile(handle, bytes, count, &written, nullptr) || written != count) return false;
    at = uint32_t(end.QuadPart);
    return true;
  }

  char name[MAX_PATH] = {};
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;

 private:
  static std::string Key(const char* path) {
    std::string key(path);
    CharLowerBuffA(key.data(), DWORD(key.size()));
    return key;
  }
  // Never destroyed: blocks may still be destroyed while the library unloads.
  static std::mutex& ListLock() {
    static auto* lock = new std::mutex;
    return *lock;
  }
  static std::map<std::string, std::weak_ptr<PictureSwapFile>>& List() {
    static auto* list = new std::map<std::string, std::weak_ptr<PictureSwapFile>>;
    return *list;
  }
};

namespace {

constexpr uint32_t kMarker = 0xFFFFFFFFu;
constexpr uint16_t kRecordVersion = 3;

RWCollectable* CreatePictureBlock() { return new pictureZoDataBlock(); }

// Registered while the library is loaded.
RWFactoryRegistration* g_registration = new RWFactoryRegistration(
    CreatePictureBlock, pictureZoDataBlock::ClassId, "pictureZoDataBlock");
struct RegistrationEnd {
  ~RegistrationEnd() {
    delete g_registration;
    g_registration = nullptr;
  }
} g_registrationEnd;

// Assigns source to target and leaves the file ownership with the source.
void AssignKeepingOwnership(t_picture& target, t_picture& source) {
  const uint32_t owned = source.flags & t_picture::kOwnsFile;
  target = source;
  source.flags |= owned;
  target.flags &= ~t_picture::kOwnsFile;
}

// Reads the base part alone and shows the pending-entry count it holds.
struct BasePart : ZoDataBlockBase {
  uint32_t Pending() const { return m_nPendingEntries; }
};

}  // namespace

// ---- record vector ----

void t_pictureRWGVector::resize(unsigned long n) {
  t_picture* array = n ? new t_picture[n] : nullptr;
  const unsigned long keep = n < m_nCount ? n : m_nCount;
  for (unsigned long i = 0; i < keep; ++i) array[i] = m_pArray[i];
  delete[] m_pArray;
  m_pArray = array;
  m_nCount = n;
}

void t_pictureRWGVector::adopt(t_picture* array, unsigned long n) {
  delete[] m_pArray;
  m_pArray = array;
  m_nCount = array ? n : 0;
}

// ---- block ----

pictureZoDataBlock::pictureZoDataBlock() : m_pSwap(PictureSwapFile::Create()) {
  if (m_pSwap->handle == INVALID_HANDLE_VALUE) {
    char text[64];
    std::snprintf(text, sizeof text, "Konstruktor-Error: %i", int(m_pSwap->error));
    MessageBoxA(nullptr, text, "pictureZoDataBlock", MB_OK | MB_TOPMOST);
  }
}

pictureZoDataBlock::~pictureZoDataBlock() { delete[] m_pArrayCopy; }

RWCollectable* pictureZoDataBlock::newSpecies() const { return new pictureZoDataBlock(); }

RWCollectable* pictureZoDataBlock::copy() const {
  auto* block = new pictureZoDataBlock();
  static_cast<ZoDataBlockBase&>(*block) = *this;
  auto& self = const_cast<pictureZoDataBlock&>(*this);
  // The measurement file may be replaced and owned files deleted while the
  // copy lives: it reads only swap files and bytes of its own. The bytes in
  // other files move to this block's swap file once, for every later copy.
  self.SwapOutFileBytes();
  const unsigned long n = m_Records.length();
  block->m_Records.resize(n);
  for (unsigned long i = 0; i < n; ++i) {
    AssignKeepingOwnership(block->m_Records[i], self.m_Records[i]);
    block->KeepBytesReadable(block->m_Records[i]);
  }
  AssignKeepingOwnership(block->m_Current, self.m_Current);
  block->KeepBytesReadable(block->m_Current);
  return block;
}

RWClassID pictureZoDataBlock::isA() const { return ClassId; }

RWspace pictureZoDataBlock::binaryStoreSize() const {
  RWspace total = ZoDataBlockBase::binaryStoreSize() + 12;
  for (unsigned long i = 0; i < GetEntryCount(); ++i) total += m_Records[i].size + kRecordHeader;
  return total;
}

void pictureZoDataBlock::restoreGuts(RWvistream&) {}
void pictureZoDataBlock::saveGuts(RWvostream&) const {}

void pictureZoDataBlock::restoreGuts(RWFile& file) {
  // Read into a copy of the base part and a new array; only a block read
  // completely replaces the current state.
  BasePart base;
  base.restoreGuts(file);
  uint32_t marker = 0, total = 0, count = 0;
  if (file.Error() || !file.Read(marker) || !file.Read(total) || !file.Read(count)) {
    file.SetError();
    return;
  }
  // Every record takes at least its 23-byte header.
  if (count > file.RemainingBytes() / kRecordHeaderV1) {
    file.SetError();
    return;
  }
  std::unique_ptr<t_picture[]> records(count ? new t_picture[count] : nullptr);
  const char* name = file.GetName() ? file.GetName() : "";
  for (uint32_t i = 0; i < count; ++i) {
    t_picture& r = records[i];
    uint16_t version = 0;
    uint8_t valid = 0;
    uint32_t flags = 0, size = 0;
    int32_t format = 0, width = 0, height = 0;
    if (!file.Read(version) || !file.Read(valid) || !file.Read(flags) || !file.Read(format) ||
        !file.Read(width) || !file.Read(height) || !file.Read(size)) {
      file.SetError();
      return;
    }
    if (version >= 2) {
      float pw = 0, ph = 0, extra = 0;
      char text[48] = {};
      const size_t textBytes = version == 2 ? 48 : 44;
      bool ok = file.Read(pw) && file.Read(ph) && (version == 2 || file.Read(extra)) &&
                file.Read(text, textBytes);
      if (!ok) {
        file.SetError();
        return;
      }
      r.pixelWidth = pw;
      r.pixelHeight = ph;
      r.extra = version == 2 ? 0.0f : extra;
      std::memcpy(r.text, text, sizeof r.text);  // all 44 bytes, as the writer stores them
    }
    const long at = file.CurOffset();
    if (at < 0 || size > file.RemainingBytes() || !file.SeekTo(at + long(size))) {
      file.SetError();
      return;
    }
    r.valid = size ? valid : 0;
    r.flags = flags & ~t_picture::kOwnsFile;
    r.format = size ? format : 0;
    r.width = width;
    r.height = height;
    r.size = size;
    r.offset = uint32_t(at);
    std::snprintf(r.path, sizeof r.path, "%s", name);
  }
  // Pending entries would be left out of the count written back while the
  // base part keeps them, so every save would lose records: no block of
  // ours has any.
  if (base.Pending() != 0) {
    file.SetError();
    return;
  }
  m_Records.adopt(records.release(), count);
  static_cast<ZoDataBlockBase&>(*this) = base;
  SetStatus(kCleared, 0);
}

void pictureZoDataBlock::saveGuts(RWFile& file) const {
  ZoDataBlockBase::saveGuts(file);
  const unsigned long n = GetEntryCount();
  // First find the records whose bytes can be read, so that the total word,
  // every size field and the bytes written after it agree.
  std::vector<uint8_t> readable(n, 0);
  uint32_t total = 0;
  for (unsigned long i = 0; i < n; ++i) {
    const t_picture& r = m_Records[i];
    bool ok = r.size == 0 || (r.data != nullptr);
    if (!ok && r.path[0]) {
      HANDLE h = CreateFileA(r.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER length = {};
        ok = GetFileSizeEx(h, &length) && uint64_t(r.offset) + r.size <= uint64_t(length.QuadPart);
        CloseHandle(h);
      }
    }
    readable[i] = ok;
    total += (ok ? r.size : 0) + kRecordHeader;
  }
  file.Write(kMarker);
  file.Write(total);
  file.Write(static_cast<uint32_t>(n));
  bool reported = false;
  std::vector<uint8_t> bytes;
  for (unsigned long i = 0; i < n; ++i) {
    const t_picture& r = m_Records[i];
    const bool ok = readable[i] != 0;
    const uint32_t size = ok ? r.size : 0;
    file.Write(kRecordVersion);
    file.Write(static_cast<uint8_t>(ok ? r.valid : 0));
    file.Write(static_cast<uint32_t>(r.flags & ~t_picture::kOwnsFile));
    file.Write(static_cast<int32_t>(ok ? r.format : 0));
    file.Write(static_cast<int32_t>(r.width));
    file.Write(static_cast<int32_t>(r.height));
    file.Write(size);
    file.Write(r.pixelWidth);
    file.Write(r.pixelHeight);
    file.Write(r.extra);
    file.Write(r.text, sizeof r.text);
    if (size == 0) continue;
    if (r.data) {
      file.Write(reinterpret_cast<const char*>(r.data), size);
    } else if (ReadPictureBytes(r, bytes)) {
      file.Write(reinterpret_cast<const char*>(bytes.data()), size);
    } else {
      // The file shrank since the check: keep the record's length right.
      bytes.assign(size, 0);
      file.Write(reinterpret_cast<const char*>(bytes.data()), size);
      reported = true;
    }
  }
  auto& self = const_cast<pictureZoDataBlock&>(*this);
  for (unsigned long i = 0; i < n; ++i)
    if (!readable[i]) reported = true;
  if (reported)
    self.SetError("saveGuts", 1, 0, "picture bytes unreadable; stored as empty picture");
  self.SetStatus(kCleared, 0);
}

bool pictureZoDataBlock::AppendPictures(t_picture* records, unsigned long count) {
  if (!records) return true;
  const unsigned long start = GetEntryCount();
  m_Records.resize(start + count);
  for (unsigned long i = 0; i < count; ++i) {
    m_Records[start + i] = records[i];
    KeepSwapFile(m_Records[start + i].path);
  }
  SetStatus(kAppended, 1);
  return true;
}

bool pictureZoDataBlock::ClearPictures() {
  m_Records.resize(0);
  SetStatus(kCleared, 1);
  return true;
}

unsigned long pictureZoDataBlock::GetEntryCount() const {
  return m_Records.length() > m_nPendingEntries ? m_Records.length() - m_nPendingEntries : 0;
}

t_picture* pictureZoDataBlock::GetRecordArray() {
  delete[] m_pArrayCopy;
  m_pArrayCopy = nullptr;
  // The array's records go into other blocks (GetData joins segments), which
  // must read them as a copy does: from swap files, which those blocks keep
  // open, or from memory.
  SwapOutFileBytes();
  const unsigned long n = GetEntryCount();
  m_nArrayCopy = n;
  if (!n) return nullptr;
  m_pArrayCopy = new t_picture[n];
  std::vector<uint8_t> bytes;
  for (unsigned long i = 0; i < n; ++i) {
    t_picture& r = m_pArrayCopy[i];
    AssignKeepingOwnership(r, m_Records[i]);
    if (!r.data && r.size && r.path[0] && !PictureSwapFile::Find(r.path) &&
        ReadPictureBytes(r, bytes))
      r.SetData(bytes.data(), uint32_t(bytes.size()));
  }
  return m_pArrayCopy;
}

unsigned long pictureZoDataBlock::GetEntrySize() const { return kEntrySize; }

double pictureZoDataBlock::GetEntryValue(unsigned long index) const {
  return index < GetEntryCount() && m_Records[index].valid ? 1.0 : 0.0;
}

bool pictureZoDataBlock::SetEntryValue(unsigned long index, const void* value) {
  if (!value) return true;
  if ((ZoIsNoValueDouble(value) || ZoIsNoValueFloat(value)) && index < GetEntryCount()) {
    m_Records[index].valid = 0;
    m_Records[index].size = 0;
  }
  return true;
}

bool pictureZoDataBlock::IsEqualEntry(uint32_t a, uint32_t b) const { return a == b; }
bool pictureZoDataBlock::IsLessEntry(uint32_t a, uint32_t b) const { return a < b; }

const char* pictureZoDataBlock::GetSwapFileName() const { return m_pSwap->name; }

bool pictureZoDataBlock::ReadPictureBytes(const t_picture& r, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (r.size == 0) return false;
  if (r.data) {
    bytes.assign(r.data, r.data + r.size);
    return true;
  }
  if (!r.path[0]) return false;
  HANDLE h = CreateFileA(r.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length = {};
  bool ok = GetFileSizeEx(h, &length) && uint64_t(r.offset) + r.size <= uint64_t(length.QuadPart);
  if (ok) {
    LARGE_INTEGER at;
    at.QuadPart = r.offset;
    bytes.resize(r.size);
    DWORD got = 0;
    ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
         ReadFile(h, bytes.data(), r.size, &got, nullptr) && got == r.size;
  }
  CloseHandle(h);
  if (!ok) bytes.clear();
  return ok;
}

bool pictureZoDataBlock::MoveToSwapFile(t_picture& r, std::vector<uint8_t>& bytes) {
  if (!r.data && lstrcmpiA(r.path, m_pSwap->name) == 0) return true;  // already there
  if (!r.data) {
    if (!ReadPictureBytes(r, bytes)) return false;
    r.SetData(bytes.data(), uint32_t(bytes.size()));
  }
  if (!r.data) return false;
  uint32_t at = 0;
  if (!m_pSwap->Append(r.data, r.size, at)) return false;
  // A file the record owned is no longer needed once its bytes are in the
  // swap file; delete it now, as the record would have on destruction.
  if (r.OwnsFile() && r.path[0] && lstrcmpiA(r.path, m_pSwap->name) != 0) DeleteFileA(r.path);
  r.offset = at;
  std::snprintf(r.path, sizeof r.path, "%s", m_pSwap->name);
  r.flags &= ~t_picture::kOwnsFile;
  delete[] r.data;
  r.data = nullptr;
  return true;
}

bool pictureZoDataBlock::SwapOut() {
  std::vector<uint8_t> bytes;
  for (unsigned long i = 0; i < GetEntryCount(); ++i) MoveToSwapFile(m_Records[i], bytes);
  return true;
}

void pictureZoDataBlock::SwapOutFileBytes() {
  std::vector<uint8_t> bytes;
  for (unsigned long i = 0; i < m_Records.length(); ++i) {
    t_picture& r = m_Records[i];
    if (!r.data && r.size && r.path[0] && !r.OwnsFile() && !PictureSwapFile::Find(r.path))
      MoveToSwapFile(r, bytes);
  }
}

void pictureZoDataBlock::KeepSwapFile(const char* path) {
  std::shared_ptr<PictureSwapFile> file = PictureSwapFile::Find(path);
  if (!file || file == m_pSwap) return;
  for (const auto& kept : m_Borrowed)
    if (kept == file) return;
  m_Borrowed.push_back(std::move(file));
}

void pictureZoDataBlock::KeepBytesReadable(t_picture& r) {
  if (r.data || !r.size || !r.path[0]) return;
  if (PictureSwapFile::Find(r.path)) {
    KeepSwapFile(r.path);
    return;
  }
  // A file the source owns: this block takes a copy of the bytes (in its
  // swap file, else in memory); the file stays the source's.
  std::vector<uint8_t> bytes;
  MoveToSwapFile(r, bytes);
}

t_picture& pictureZoDataBlock::GetPicture(unsigned long index) {
  if (index >= m_Records.length()) return m_Current;
  AssignKeepingOwnership(m_Current, m_Records[index]);
  return m_Current;
}

bool pictureZoDataBlock::IsValid(unsigned long index) const {
  return index < GetEntryCount() && m_Records[index].valid != 0;
}

unsigned long pictureZoDataBlock::FirstValid() const {
  if (GetEntryCount() == 0 || IsValid(0)) return 0;
  return NextValid(0);
}

unsigned long pictureZoDataBlock::LastValid() const {
  const unsigned long n = GetEntryCount();
  if (n == 0) return 0;
  return IsValid(n - 1) ? n - 1 : PrevValid(n - 1);
}

unsigned long pictureZoDataBlock::NextValid(unsigned long index) const {
  for (unsigned long i = index + 1; i < GetEntryCount(); ++i)
    if (IsValid(i)) return i;
  return LastValid();
}

unsigned long pictureZoDataBlock::PrevValid(unsigned long index) const {
  for (unsigned long i = index < GetEntryCount() ? index : GetEntryCount(); i-- > 0;)
    if (IsValid(i)) return i;
  return 0;
}

unsigned long pictureZoDataBlock::ValidAtOrAfter(unsigned long index) const {
  for (unsigned long i = index; i < GetEntryCount(); ++i)
    if (IsValid(i)) return i;
  return GetEntryCount() ? GetEntryCount() - 1 : 0;
}
