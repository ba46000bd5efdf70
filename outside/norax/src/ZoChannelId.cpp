/*
 * Holds a channel's identity and serves two purposes: it describes a real channel, and it acts as
 * a search pattern whose mask selects the fields that must agree. Matches reads the mask of the
 * object it is called on, while equality compares the whole content, mask included. The stored
 * form is a run of fixed-size fields followed by the name, so saveOn, restoreFrom and
 * binaryStoreSize must change together when a field is added.
 */
#include <norax/ZoChannelId.h>

#include <rw/rwfile.h>

#include <cstring>
#include <strings.h>

ZoChannelId::ZoChannelId()
    : m_nIndex(0),
      m_nQuantity(0),
      m_nSubQuantity(0),
      m_nQualifier(0),
      m_nClass(0),
      m_nSecond(0),
      m_nMask(DefaultMask) {}

ZoChannelId::ZoChannelId(uint16_t quantity, uint8_t subQuantity, uint32_t classWord, int16_t index,
                         uint8_t qualifier)
    : m_nIndex(index),
      m_nQuantity(quantity),
      m_nSubQuantity(subQuantity),
      m_nQualifier(qualifier),
      m_nClass(classWord),
      m_nSecond(0),
      m_nMask(DefaultMask) {}

// Only the mask of this object counts, so a.Matches(b) and b.Matches(a) can differ. A mask with
// none of the tested bits set matches everything; names are compared without regard to case.
bool ZoChannelId::Matches(const ZoChannelId& c) const {
  if ((m_nMask & MatchIndex) && m_nIndex != c.m_nIndex) return false;
  if ((m_nMask & MatchQuantity) && m_nQuantity != c.m_nQuantity) return false;
  if ((m_nMask & MatchSubQuantity) && m_nSubQuantity != c.m_nSubQuantity) return false;
  if ((m_nMask & MatchClass) && m_nClass != c.m_nClass) return false;
  if ((m_nMask & MatchName) && strcasecmp(m_Name.data(), c.m_Name.data()) != 0) return false;
  if ((m_nMask & MatchQualifier) && m_nQualifier != c.m_nQualifier) return false;
  if ((m_nMask & MatchSecond) && m_nSecond != c.m_nSecond) return false;
  return true;
}

bool ZoChannelId::operator==(const ZoChannelId& o) const {
  return m_nIndex == o.m_nIndex && m_nQuantity == o.m_nQuantity &&
         m_nSubQuantity == o.m_nSubQuantity && m_nQualifier == o.m_nQualifier &&
         m_Name == o.m_Name && m_nClass == o.m_nClass && m_nSecond == o.m_nSecond &&
         m_nMask == o.m_nMask;
}

void ZoChannelId::saveOn(RWFile& file) const {
  file.Write(static_cast<unsigned short>(StoredVersion));
  file.Write(static_cast<short>(m_nIndex));
  file.Write(static_cast<unsigned short>(m_nQuantity));
  file.Write(static_cast<unsigned char>(m_nSubQuantity));
  file.Write(static_cast<unsigned char>(m_nQualifier));
  file.Write(static_cast<unsigned int>(m_nClass));
  file.Write(static_cast<unsigned int>(m_nSecond));
  file.Write(static_cast<unsigned short>(m_nMask));
  m_Name.saveOn(file);
}

void ZoChannelId::restoreFrom(RWFile& file) {
  unsigned short version = 0, quantity = 0, mask = 0;
  short index = 0;
  unsigned char sub = 0, qualifier = 0;
  unsigned int classWord = 0, second = 0;
  bool ok = file.Read(version) && file.Read(index) && file.Read(quantity) && file.Read(sub) &&
            file.Read(qualifier) && file.Read(classWord) && file.Read(second) && file.Read(mask);
  if (!ok || version == 0 || version > StoredVersion) {
    file.SetError();
    return;
  }
  // The name goes into a local first, so a read error leaves the object as it was.
  RWCString name;
  name.restoreFrom(file);
  if (file.Error()) return;
  m_nIndex = index;
  m_nQuantity = quantity;
  m_nSubQuantity = sub;
  m_nQualifier = qualifier;
  m_nClass = classWord;
  m_nSecond = second;
  m_nMask = mask;
  m_Name = name;
}

// The 18 bytes are the fixed fields saveOn writes: 2 + 2 + 2 + 1 + 1 + 4 + 4 + 2.
RWspace ZoChannelId::binaryStoreSize() const { return 18 + m_Name.binaryStoreSize(); }
