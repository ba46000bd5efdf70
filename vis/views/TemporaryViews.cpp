/*
 * Takes the text table of a view that exists only for one call, and keeps loaded metafile pictures
 * alive for the host. For a table, a hidden multi view is created and run first, the wanted view
 * is placed in it, defined, run and read, and both are closed, child first. Loaded pictures
 * collect in one mutex-guarded list until the host clears it.
 */
#include "TemporaryViews.h"

#include "DesktopShortcut.h"

#include "VisExports.h"

#include <descriptors/StatDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <owl/metafile.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kKindMulti = 4, kKindTable = 2, kKindStatistic = 64;

// A hidden multi view holding one view of `type`, fed with a copy of the
// descriptor; the table is taken, then both views are closed.
bool asciiFromNewView(uint16_t type, const uint16_t* measApps, int32_t count,
                      const k_ZoVisDataFlop& descriptor, bool defineTwice, int32_t* rows,
                      char*** lines) {
  // Both outputs are cleared before any check can fail, so the caller never finds old values in
  // them.
  if (rows) *rows = 0;
  if (lines) *lines = nullptr;
  if (!rows || !lines || count < 0 || (count > 0 && !measApps)) return false;
  uint16_t parent = VisCreate(kKindMulti, nullptr, 0, 0, "", false);
  if (!parent) return false;
  VisRun(parent, false, true);
  bool result = false;
  uint16_t view = VisCreate(type, measApps, count, parent, "", false);
  if (view) {
    // The view gets a clone because the caller's descriptor must stay unchanged. The clone lives
    // to the end of this block, beyond VisClose(view).
    std::unique_ptr<k_ZoVisDataFlop> copy(descriptor.Clone());
    VisSetDefinition(view, copy.get(), true, true);
    VisSetWndDim(view, 0, 0, 1000, 1000);
    VisSetResolution(view, -1);
    VisRun(view, true, true);
    if (defineTwice) VisSetDefinition(view, copy.get(), true, true);
    result = VisGetASCIITable(view, rows, lines);
    VisClose(view);
  }
  VisClose(parent);
  return result;
}

std::mutex g_picturesLock;
std::vector<std::unique_ptr<TMetaFilePict>> g_pictures;

}  // namespace

bool WINAPI VisGetASCIIFromNewTable(const uint16_t* measApps, int32_t count,
                                    k_ZoTabBeschFlop* descriptor, int32_t* rows, char*** lines) {
  if (!descriptor) return false;
  return asciiFromNewView(kKindTable, measApps, count, *descriptor, false, rows, lines);
}

bool WINAPI VisGetASCIIFromNewStatistic(const uint16_t* measApps, int32_t count,
                                        k_ZoStatViewBeschFlop* descriptor, int32_t* rows,
                                        char*** lines) {
  // The pointer's type proves nothing across a C interface, so the kind stored in the object
  // decides.
  if (!descriptor || descriptor->m_Kind != kKindStatistic) {
    MessageBoxA(nullptr, "keine VisStatDefinition !!!!!!!!", "VisGetASCIIFromNewStatistic",
                MB_OK | MB_TOPMOST);
    return false;
  }
  return asciiFromNewView(kKindStatistic, measApps, count, *descriptor, true, rows, lines);
}

bool WINAPI VISDeleteMetaFilePict(TMetaFilePict* picture) {
  if (!picture) return false;
  delete picture;
  return true;
}

bool WINAPI Vis_OWLShortcutOnDesktop(const char* name, const char* target) {
  return SaveDesktopShortcut(name, target);
}

HMETAFILE WINAPI Vis_OWLGetMetaHandle(const char* path) {
  if (!path) return nullptr;
  auto picture = std::make_unique<TMetaFilePict>(path);
  // A picture that failed to load is deleted here by its unique_ptr and never enters the list.
  if (!picture->IsOK()) return nullptr;
  // Read before the move below, which leaves picture empty. The handle still belongs to the stored
  // picture, so the caller must not delete it.
  HMETAFILE handle = picture->GetHandle();
  std::lock_guard<std::mutex> guard(g_picturesLock);
  g_pictures.push_back(std::move(picture));
  return handle;
}

void WINAPI Vis_OWLDeleteMetaPtr() {
  std::lock_guard<std::mutex> guard(g_picturesLock);
  g_pictures.clear();
}
