/*
 * Base of data holders in which the data operations are refusals: they record error 1 under the
 * operation's name and return null, 0 or false, so a derived class must override those it
 * supports. Saving writes just the 16-bit class id, and the hooks around saving and restoring do
 * nothing.
 */
#include <norax/ZoFlop.h>

#include <rw/rwfile.h>
#include <rw/vstream.h>

ZoFlop::ZoFlop() : ZoErrorHandler("ZoFlop") {}
ZoFlop::ZoFlop(const ZoFlop& other) = default;
ZoFlop& ZoFlop::operator=(const ZoFlop& other) = default;
ZoFlop::~ZoFlop() = default;

RWspace ZoFlop::binaryStoreSize() const { return BasePartSize + CurrentDataSize(); }

void ZoFlop::restoreGuts(RWFile&) {}
void ZoFlop::restoreGuts(RWvistream&) {}

void ZoFlop::saveGuts(RWFile& file) const { file.Write(static_cast<unsigned short>(isA())); }

void ZoFlop::saveGuts(RWvostream& stream) const { stream << static_cast<unsigned short>(isA()); }

void* ZoFlop::CopyData(const void*, unsigned long) {
  SetError("CopyData", 1, 0);
  return nullptr;
}

void* ZoFlop::GetDataPtr() {
  SetError("GetDataPtr", 1, 0);
  return nullptr;
}

unsigned long ZoFlop::SetData(const void*, unsigned long) {
  SetError("SetData", 1, 0);
  return 0;
}

unsigned long ZoFlop::GetDataSize() const {
  const_cast<ZoFlop*>(this)->SetError("GetDataSize", 1, 0);
  return 0;
}

unsigned long ZoFlop::GetDataType() const {
  const_cast<ZoFlop*>(this)->SetError("GetDataType", 1, 0);
  return 0;
}

bool ZoFlop::ClearData() {
  SetError("ClearData", 1, 0);
  return false;
}

bool ZoFlop::IsDataValid() const {
  const_cast<ZoFlop*>(this)->SetError("IsDataValid", 1, 0);
  return false;
}

// binaryStoreSize asks here and not GetDataSize, which would record an error in a class that holds
// no data.
RWspace ZoFlop::CurrentDataSize() const { return 0; }

void ZoFlop::BeforeSave() {}
void ZoFlop::AfterRestore() {}
