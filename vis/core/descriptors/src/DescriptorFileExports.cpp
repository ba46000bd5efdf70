// Exports that read and write descriptor files (".gds", ".tds", ".sds") and the
// layout save of an open view.
#include <rw/rwfile.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "ViewAccessState.h"
#include "descriptors/DescriptorExports.h"
#include "descriptors/GraphDescriptor.h"
#include "descriptors/StatDescriptor.h"
#include "descriptors/TableDescriptor.h"

namespace {

// What differs between the three descriptor kinds.
struct FileKind {
  // Compared with m_Kind before writing, and picks the class newDescriptor creates.
  std::uint8_t kind;
  // Compared with the class id at the start of a file before the record is read.
  std::uint16_t classId;
  const char* cannotOpen;   // shown when the file object cannot be created
  const char* saveCaption;  // read-only box
  const char* nullText;     // null descriptor box
  const char* wrongText;    // wrong kind box
  const char* getName;      // read export
  const char* setName;      // write export
};

// \xFC is a single ANSI byte, as MessageBoxExA expects; the l after it is no hex digit, so the
// escape ends there.
const FileKind kGraph{descriptor_kind::Graph,
                      descriptor_ids::GraphDescriptor,
                      "GDS-File can not be opened!",
                      "Save graphic definition",
                      "ung\xFCltiger Zeiger, VisGraficDefinition!!!!!!!!",
                      "keine VisGraficDefinition !!!!!!!!",
                      "VisGetGraficDefinitionFromFile",
                      "VisSetGraficDefinitionToFile"};
const FileKind kTable{descriptor_kind::Table,         descriptor_ids::TableDescriptor,
                      "TDS-File can not be opened!",  "Save table definition",
                      "ung\xFCltiger Zeiger!!!!!!!!", "keine VisTabDefinition !!!!!!!!",
                      "VisGetTabDefinitionFromFile",  "VisSetTabDefinitionToFile"};
const FileKind kStat{descriptor_kind::Statistics,    descriptor_ids::StatDescriptor,
                     "SDS-File can not be opened!",  "Save statitic definition",
                     "ung\xFCltiger Zeiger!!!!!!!!", "keine VisStatDefinition !!!!!!!!",
                     "VisGetStatDefinitionFromFile", "VisSetStatDefinitionToFile"};

void showBox(const char* text, const char* caption, bool topMost) {
  MessageBoxExA(nullptr, text, caption, MB_OK | (topMost ? MB_TOPMOST : 0), 0);
}

// A missing file gives INVALID_FILE_ATTRIBUTES, which has all bits set; without the first test it
// would pass for read-only and no new file could be created.
bool isReadOnlyFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void showReadOnly(const char* path, const char* caption) {
  const std::string text = std::string(path) + "\n\nREADONLY";
  showBox(text.c_str(), caption, true);
}

// The record goes beside the file and replaces it whole, or the file stays as it was; without the
// memory for the file object the caller's box says so.
template <class F>
bool writeRecord(const k_ZoVisDataFlop& descriptor, const char* path, F showNoMemory) {
  // Just the memory failure gets a box; other exceptions go on to guarded.
  try {
    return descriptor.SaveRecordTo(path);
  } catch (const std::bad_alloc&) {
    showNoMemory();
    return false;
  }
}

// The caller owns the result. Any kind other than graph or table yields a statistics descriptor.
k_ZoVisDataFlop* newDescriptor(const FileKind& kind) {
  if (kind.kind == descriptor_kind::Graph) return new k_ZoGraphBeschFlop(nullptr);
  if (kind.kind == descriptor_kind::Table) return new k_ZoTabBeschFlop(nullptr);
  return new k_ZoStatViewBeschFlop(nullptr);
}

// The descriptor's own class must be the file's: its restoreGuts reads the record.
bool holdsClass(const FileKind& kind, const k_ZoVisDataFlop* d) {
  if (kind.kind == descriptor_kind::Graph)
    return dynamic_cast<const k_ZoGraphBeschFlop*>(d) != nullptr;
  if (kind.kind == descriptor_kind::Table)
    return dynamic_cast<const k_ZoTabBeschFlop*>(d) != nullptr;
  return true;  // statistics: read into a new descriptor, then assigned
}

// Null arguments and unopenable, empty or too short files return false silently; a wrong class id
// or descriptor class shows a box. A damaged record ends in an exception that guarded turns into
// false.
bool readFile(const FileKind& kind, const char* path, k_ZoVisDataFlop* descriptor) {
  if (descriptor == nullptr || path == nullptr) return false;
  // nothrow covers the allocation of the RWFile object; a path that cannot be opened shows up in
  // isValid below.
  std::unique_ptr<RWFile> file(new (std::nothrow) RWFile(path, "rb"));
  if (!file) {
    showBox(kind.cannotOpen, "PLOTRA", false);
    return false;
  }
  if (!file->isValid() || file->IsEmpty()) return false;
  unsigned short classId = 0;
  // Reading the class id also moves the file position to the start of the record, where
  // restoreGuts has to begin.
  if (!file->Read(classId)) return false;
  if (classId != kind.classId || !holdsClass(kind, descriptor)) {
    showBox(kind.wrongText, kind.getName, true);
    return false;
  }
  if (kind.kind == descriptor_kind::Statistics) {
    // Reading into a local object keeps descriptor untouched when restoreGuts throws, since Copy
    // comes afterwards; it also leaves a descriptor of another class to Copy.
    k_ZoStatViewBeschFlop read(nullptr);
    read.restoreGuts(*file);
    descriptor->Copy(&read);
  } else {
    descriptor->restoreGuts(*file);  // changes nothing unless the whole record is good
  }
  return true;
}

// The order of the tests decides which box appears: a read-only target is reported before a null
// or wrong descriptor.
bool writeFile(const FileKind& kind, const char* path, k_ZoVisDataFlop* descriptor) {
  if (path == nullptr) return false;
  if (isReadOnlyFile(path)) {
    showReadOnly(path, kind.saveCaption);
    return false;
  }
  if (descriptor == nullptr) {
    showBox(kind.nullText, kind.setName, true);
    return false;
  }
  if (descriptor->m_Kind != kind.kind) {
    showBox(kind.wrongText, kind.setName, true);
    return false;
  }
  // Writing from a fresh object of the kind's own class makes the record format follow the kind
  // byte tested above, whatever class the passed object has.
  std::unique_ptr<k_ZoVisDataFlop> copy(newDescriptor(kind));
  copy->Copy(descriptor);
  return writeRecord(*copy, path, [&] { showBox(kind.cannotOpen, "PLOTRA", false); });
}

// Keeps exceptions from leaving the extern "C" exports, whose callers need not handle C++
// exceptions; each one becomes false, including RWExternalErr from a damaged record.
template <class F>
bool guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return false;
  }
}

}  // namespace

extern "C" {

bool WINAPI VisGetGraficDefinitionFromFile(const char* path, k_ZoVisDataFlop* descriptor) {
  return guarded([&] { return readFile(kGraph, path, descriptor); });
}

bool WINAPI VisGetTabDefinitionFromFile(const char* path, k_ZoVisDataFlop* descriptor) {
  return guarded([&] { return readFile(kTable, path, descriptor); });
}

bool WINAPI VisGetStatDefinitionFromFile(const char* path, k_ZoVisDataFlop* descriptor) {
  return guarded([&] { return readFile(kStat, path, descriptor); });
}

bool WINAPI VisSetGraficDefinitionToFile(const char* path, k_ZoVisDataFlop* descriptor) {
  return guarded([&] { return writeFile(kGraph, path, descriptor); });
}

bool WINAPI VisSetTabDefinitionToFile(const char* path, k_ZoVisDataFlop* descriptor) {
  return guarded([&] { return writeFile(kTable, path, descriptor); });
}

bool WINAPI VisSetStatDefinitionToFile(const char* path, k_ZoVisDataFlop* descriptor) {
  return guarded([&] { return writeFile(kStat, path, descriptor); });
}

}  // extern "C"

// Fetches an open view's current descriptor and writes it with the same record code as the
// exports. It needs no second copy as in writeFile, because the descriptor is created here with
// the right class.
bool SaveViewLayoutToFile(std::uint16_t handle, const char* path) {
  return guarded([&] {
    if (path == nullptr) return false;
    if (isReadOnlyFile(path)) {
      showReadOnly(path, "Save Layout definition");
      return false;
    }
    const ViewDefinitionAccess& access = CurrentViewDefinitionAccess();
    const std::uint32_t type = access.getType ? access.getType(handle) : 0;
    // The type word must equal a kind exactly: 2 selects kTable and 64 selects kStat.
    const FileKind* kind = type == descriptor_kind::Graph        ? &kGraph
                           : type == descriptor_kind::Table      ? &kTable
                           : type == descriptor_kind::Statistics ? &kStat
                                                                 : nullptr;
    if (kind == nullptr) return true;  // other views have no layout file
    std::unique_ptr<k_ZoVisDataFlop> descriptor(newDescriptor(*kind));
    // The pointer is tested before the call because the view interface may not be installed.
    if (!access.getDefinition || !access.getDefinition(handle, descriptor.get())) return false;
    return writeRecord(*descriptor, path, [&] {
      const std::string text = std::string(path) + "\n\nLayout file can not be opened!";
      showBox(text.c_str(), "PLOTRA", true);
    });
  });
}
