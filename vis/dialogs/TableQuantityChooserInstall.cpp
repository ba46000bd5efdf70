// The quantity chooser serves the table view's column edit: installed when the
// library loads, run modally over the table window.
#include "LibrarySettings.h"
#include "QuantityDialog.h"
#include "TableQuantityChooser.h"

namespace {

int RunQuantityChooser(HWND parent, ZoChannelId* channel) {
  if (!channel) return 0;
  TWindow owner(parent, LibraryModule);
  k_DlgTabQuan dialog(&owner, k_DlgTabQuan::TemplateId, *channel, LibraryModule);
  return dialog.Execute() == IDOK ? 1 : 0;
}

const bool g_installed = (SetTableQuantityChooser(&RunQuantityChooser), true);

}  // namespace
