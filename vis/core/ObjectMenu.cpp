/*
 * Carries out the commands chosen in a view's menu or toolbar. OnViewMenuCallback passes them to
 * OnObjectMenuCommand, which splits the command value and sends most of them on to the manager.
 * The two template commands are handled here: the view's type selects the right, file filter and
 * descriptor class, and the user then picks a file. Loading fills a new descriptor from that file
 * and hands it to the manager, while saving copies the view's layout into a new descriptor and
 * writes it out.
 */
#include "ObjectMenu.h"

#include "CannotWriteBox.h"
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "TemplateFolder.h"
#include "ViewTable.h"
#include "VisBaseObject.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/StatDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <language/Language.h>
#include <owl/commdlg.h>
#include <owl/module.h>

#include <memory>
#include <string>

namespace {

constexpr uint16_t kTypeGraph = 1;
constexpr uint16_t kTypeTable = 2;
constexpr uint16_t kTypeStatistics = 64;
constexpr uint32_t kLoadRight = 0x4000;  // bit 14
constexpr uint32_t kSaveRight = 0x1000;  // bit 12
constexpr uint16_t kRestoreCode = 1200;

// Installed with the library: the view windows' menu callback leads here.
const bool g_installed = (SetViewMenuHandler(&OnViewMenuCallback), true);

// What a template command needs to know about the view's kind.
struct TemplateKind {
  const uint32_t* rights;  // null: no right needed
  const char* extension;
  const char* filter;
  k_ZoVisDataFlop* (*make)();
};

// Returns false and leaves kind unset for other types, including a handle without a type; the
// template commands then end without a dialog.
bool templateKind(uint16_t type, TemplateKind& kind) {
  switch (type) {
    case kTypeGraph:
      kind = {nullptr, "gds", "Graph layout (*.gds)|*.gds|AllFiles (*.*)|*.*|",
              [] { return static_cast<k_ZoVisDataFlop*>(new k_ZoGraphBeschFlop); }};
      return true;
    case kTypeTable:
      kind = {&RightsTable, "tds", "Table layout (*.tds)|*.tds|AllFiles (*.*)|*.*|",
              [] { return static_cast<k_ZoVisDataFlop*>(new k_ZoTabBeschFlop); }};
      return true;
    case kTypeStatistics:
      kind = {&RightsStatistics, "sds", "Statistic layout (*.sds)|*.sds|AllFiles (*.*)|*.*|",
              [] { return static_cast<k_ZoVisDataFlop*>(new k_ZoStatViewBeschFlop); }};
      return true;
    default:
      return false;
  }
}

// True means the command must stop, and the user has already been told. With a rights word of
// 0x1000 saving is allowed, but loading is refused because bit 14 is clear.
bool refused(const TemplateKind& kind, uint32_t right, const char* caption) {
  if (!kind.rights || (*kind.rights & right)) return false;
  MessageBoxA(nullptr, LangGetText("Access denied", 1), LangGetText(caption, 1),
              MB_ICONEXCLAMATION | MB_OK | MB_SETFOREGROUND);
  return true;
}

// Runs the open or save dialog over the view's window; the chosen path, empty when cancelled.
std::string chooseTemplateFile(TPlotra* manager, uint16_t handle, const TemplateKind& kind,
                               bool save) {
  std::string folder = TemplateFolder();
  // A save dialog asked to start in a missing folder starts elsewhere, and the template would
  // be saved where neither these commands nor the Templates page look.
  if (save) CreateDirectoryA(folder.c_str(), nullptr);
  // A template to save is usually a new file: only the open dialog insists that it exists.
  DWORD flags = save ? OFN_EXPLORER | OFN_NOREADONLYRETURN | OFN_OVERWRITEPROMPT
                     : OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT;
  TOpenSaveDialog::TData data(flags, kind.filter, nullptr, folder.c_str(), kind.extension);
  // The dialog is modal to the view's window and writes the chosen name into data, which is why
  // data is read only after Execute.
  TWindow* owner = manager->GetWindowPtr(handle);
  int answer = save ? TFileSaveDialog(owner, data, nullptr, LibraryModule).Execute()
                    : TFileOpenDialog(owner, data, nullptr, LibraryModule).Execute();
  // Cancelling and a dialog error both give an empty path, which both callers take as a reason to
  // leave everything unchanged.
  return answer == IDOK ? std::string(data.GetFileName()) : std::string();
}

int loadTemplate(TPlotra* manager, uint16_t handle) {
  TemplateKind kind;
  if (!templateKind(manager->GetType(handle), kind)) return 1;
  if (refused(kind, kLoadRight, "Load template")) return 2;
  std::unique_ptr<k_ZoVisDataFlop> descriptor(kind.make());
  std::string path = chooseTemplateFile(manager, handle, kind, false);
  if (path.empty()) return 1;
  // A file that cannot be loaded leaves the view as it was, without a message from here.
  if (!descriptor->Load(path.c_str())) return 1;
  // The dialog ran its own message loop, during which the view may have closed, so the type is
  // asked for again.
  if (manager->GetType(handle)) manager->SetVisDefinition(handle, descriptor.get(), false, true);
  return 1;
}

int saveTemplate(TPlotra* manager, uint16_t handle) {
  TemplateKind kind;
  if (!templateKind(manager->GetType(handle), kind)) return 1;
  if (refused(kind, kSaveRight, "Save as template")) return 2;
  std::unique_ptr<k_ZoVisDataFlop> descriptor(kind.make());
  std::string path = chooseTemplateFile(manager, handle, kind, true);
  if (path.empty()) return 1;
  {
    // Access is taken only after the dialog and dropped before the file is written, so the view is
    // not held while the user chooses a file or reads the error box. The view may be gone by now,
    // hence the test before use.
    ViewAccess access(handle);
    k_ZoVisDataFlop* layout = access ? access->GetGrafStruct() : nullptr;
    if (!layout) return 1;
    descriptor->Copy(layout);
  }
  if (!descriptor->Save(path.c_str())) ShowCannotWriteBox(path.c_str(), "Save as template");
  return 1;
}

}  // namespace

int OnViewMenuCallback(uint16_t handle, uint32_t command) {
  if (Manager) OnObjectMenuCommand(Manager, handle, command);
  return 0;
}

int OnObjectMenuCommand(TPlotra* manager, uint16_t handle, uint32_t command) {
  if (!manager) return 1;
  // 0x00027E2C splits into id 32300 (0x7E2C) and argument 2, which opens the layout dialog at page
  // 2.
  uint16_t id = uint16_t(command & 0xFFFF);
  int argument = int(command >> 16);
  switch (id) {
    case ObjectMenuClose:
      manager->Close(handle);
      return 0;
    case ObjectMenuLoadTemplate:
      return loadTemplate(manager, handle);
    case ObjectMenuSaveTemplate:
      return saveTemplate(manager, handle);
    case ObjectMenuLayout:
      // The high word is ignored here; the page is 0 whatever the command carries.
      manager->RunLayoutDialog(handle, 0);
      return 1;
    case ObjectMenuNothing:
      return 1;
    case ObjectMenuPrint:
      manager->Print(handle, nullptr, false);
      return 1;
    case ObjectMenuCopy:
      manager->CopyVisualToClipboard(handle);
      return 1;
    case ObjectMenuRestore:
      manager->PostSetValue(handle, kRestoreCode, nullptr, 0, false);
      return 1;
    case ObjectMenuLayoutAtPage:
      manager->RunLayoutDialog(handle, argument);
      return 1;
    default:
      // Other ids go to the view as value codes without data, and the high word is dropped. A new
      // command id must therefore not equal a value code that menus already send this way.
      manager->PostSetValue(handle, id, nullptr, 0, false);
      return 1;
  }
}
