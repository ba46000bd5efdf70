/*
 * Carries what the descriptors share, namely file name, version, kind and old-format flag, and
 * runs loading and saving around the virtual saveGuts and restoreGuts. readBaseRecord runs first
 * in a restore and settles the version that derived readers branch on. It works on a scratch
 * object, and commitBaseRecord then moves the result into the real one.
 */
#include "descriptors/VisDataFlop.h"

#include <memory>

#include <rw/wholefile.h>

#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_ZoVisDataFlop, descriptor_ids::VisDataFlop,
                          new k_ZoVisDataFlop(nullptr))

k_ZoVisDataFlop::k_ZoVisDataFlop(const char* fileName)
    : m_Kind(descriptor_kind::Base),
      m_nVersion(CurrentVersion),
      m_bOldFormat(0),
      m_FileName(fileName ? fileName : ""),
      m_nDlgPage(0) {}

k_ZoVisDataFlop::k_ZoVisDataFlop(const k_ZoVisDataFlop& other) : k_ZoVisDataFlop(nullptr) {
  k_ZoVisDataFlop::Copy(&other);
}

k_ZoVisDataFlop::~k_ZoVisDataFlop() = default;

k_ZoVisDataFlop& k_ZoVisDataFlop::operator=(const k_ZoVisDataFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

// Clears the old-format flag and copies neither the ZoFlop part nor m_nDlgPage; restoring
// therefore calls commitBaseRecord as well.
void k_ZoVisDataFlop::Copy(const k_ZoVisDataFlop* source) {
  if (source == nullptr || source == this) return;
  m_nVersion = source->GetVersion();
  m_FileName = source->GetFileName();
  m_Kind = source->m_Kind;
  m_bOldFormat = 0;
}

k_ZoVisDataFlop* k_ZoVisDataFlop::Clone() const { return new k_ZoVisDataFlop(*this); }

RWspace k_ZoVisDataFlop::CurrentDataSize() const { return 7; }

void k_ZoVisDataFlop::saveGuts(RWFile& file) const {
  ZoFlop::saveGuts(file);
  // The -1 tells the reader that a version number follows. The current version is written whatever
  // m_nVersion says, since the fields go out in the current layout.
  putI16(file, -1);
  putI32(file, CurrentVersion);
  putU8(file, m_Kind);
}

void k_ZoVisDataFlop::readBaseRecord(RWFile& file) {
  ZoFlop::restoreGuts(file);
  ensure(file, true, "base part");
  // With another value here, the word is dropped and m_nVersion stays as the object already had
  // it.
  if (getI16(file) == -1) {
    const std::int32_t version = getI32(file);
    if (version < OldFormatVersion || version > CurrentVersion) fail("unknown descriptor version");
    m_nVersion = version;
  }
  // Nothing after the version is read for this format, so derived readers must test m_bOldFormat
  // before going on.
  if (m_nVersion == OldFormatVersion) {
    m_bOldFormat = 1;
    return;
  }
  m_Kind = getU8(file);
}

void k_ZoVisDataFlop::commitBaseRecord(const k_ZoVisDataFlop& scratch) {
  ZoFlop::operator=(scratch);
  m_nVersion = scratch.m_nVersion;
  m_Kind = scratch.m_Kind;
  // Sets the flag but does not clear it; Copy does that.
  if (scratch.m_bOldFormat) m_bOldFormat = 1;
}

void k_ZoVisDataFlop::restoreGuts(RWFile& file) {
  k_ZoVisDataFlop scratch(*this);
  scratch.m_bOldFormat = 0;
  scratch.readBaseRecord(file);
  commitBaseRecord(scratch);
}

bool k_ZoVisDataFlop::Load(const char* path) {
  try {
    const char* name = path ? path : m_FileName.data();
    if (!RWFile::Exists(name)) return false;
    // The name is taken over once the file is known to exist, and it stays even if the load then
    // fails.
    if (path) m_FileName = path;
    RWFile file(m_FileName.data(), "rb");
    if (!file.isValid() || file.Error()) return false;
    unsigned short classId = 0;
    // isA() gives the class of the actual object, so a table descriptor refuses a graph's file.
    if (!file.Read(classId) || classId != isA()) return false;
    restoreGuts(file);
    // An old-format record counts as a failed load, although its base part has been taken over.
    return m_bOldFormat == 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool k_ZoVisDataFlop::SaveRecordTo(const char* path) const {
  rw::WholeFile out(path);
  if (!out.ok()) return false;
  RWFile file(out);
  saveGuts(file);
  // The single writes go unchecked, so this one test decides whether the new file replaces the
  // old.
  return !file.Error() && out.Commit();
}

bool k_ZoVisDataFlop::Save(const char* path) {
  try {
    // The new name is kept even when saving fails.
    if (path) m_FileName = path;
    return SaveRecordTo(m_FileName.data());
  } catch (const std::exception&) {
    return false;
  }
}
