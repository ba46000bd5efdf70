// The graph frame's status bar (readouts, range buttons) and the control bar its view's owner
// fills.
#include "GraphWin2D.h"

#include <ZoSSFont.h>
#include <owl/gadgets.h>

namespace {
// Readout gadgets are eight characters wide.
constexpr int kReadoutChars = 8;
}  // namespace

int k_GraphWin2D::CreateStatusBar() {
  if (StatusBar) return 1;
  // The bar owns its font: a copy of the dialog font's text font.
  TFont* font = nullptr;
  LOGFONTA lf{};
  if (DialogFont && DialogFont->GetFont(false) && DialogFont->GetFont(false)->GetObject(lf))
    font = new TFont(lf);
  StatusBar = new TStatusBar(this, TGadget::Recessed, 0, font);
  if (RangeSelectAllowed) {
    RangeGadgets[0] = new TButtonGadget(TResId(1), CM_RANGE_DELETE, TButtonGadget::Command, false,
                                        TButtonGadget::Up);
    RangeGadgets[1] = new TButtonGadget(TResId(2), CM_RANGE_CALCULATE, TButtonGadget::Command,
                                        false, TButtonGadget::Up);
    for (TButtonGadget* g : RangeGadgets) {
      StatusBar->Insert(*g, TGadgetWindow::Before);
      g->SetEnabled(false);
    }
    // The range readout comes with the range buttons.
    for (int i = 0; i < 3; ++i) {
      SelectionGadgets[i] =
          new TTextGadget(10 + i, TGadget::Recessed, TTextGadget::Left, kReadoutChars * 2, "");
      StatusBar->Insert(*SelectionGadgets[i], TGadgetWindow::Before);
      SelectionGadgets[i]->SetEnabled(true);
    }
  }
  for (int i = 0; i < 2; ++i) {
    ReadoutGadgets[i] =
        new TTextGadget(2 + i, TGadget::Recessed, TTextGadget::Left, kReadoutChars, "");
    StatusBar->Insert(*ReadoutGadgets[i], TGadgetWindow::Before);
    ReadoutGadgets[i]->SetEnabled(true);
  }
  StatusBar->Insert(*new TSeparatorGadget(0), TGadgetWindow::Before);
  Insert(*StatusBar, TDecoratedFrame::Bottom);
  StatusBar->LayoutSession();
  return 1;
}

int k_GraphWin2D::DestroyStatusBar() {
  if (StatusBar) {
    // Destroyed while still a child: removed first, it would become a
    // top-level window for a moment, which may wait for the loader lock
    // (its icon) while the library is being unloaded.
    if (StatusBar->IsWindow()) StatusBar->Destroy();
    Remove(*StatusBar);
    delete StatusBar;
    StatusBar = nullptr;
    for (auto*& g : ReadoutGadgets) g = nullptr;
    for (auto*& g : RangeGadgets) g = nullptr;
    for (auto*& g : SelectionGadgets) g = nullptr;
    if (HWindow) Layout();
  }
  return 1;
}

void k_GraphWin2D::ShowStatusBar(bool on) {
  StatusBarEnabled = on;
  if (on) {
    CreateStatusBar();
    if (HWindow) Layout();
  } else {
    DestroyStatusBar();
  }
}

int k_GraphWin2D::CreateControlBar() {
  if (ControlBar) return 0;
  ControlBar = new TControlBar(this, TGadgetWindow::Horizontal, new TGadgetWindowFont(10));
  return 1;
}

int k_GraphWin2D::InsertControlInControlBar(TGadget* gadget) {
  if (!ControlBar || ControlBar->IsWindow() || !gadget) return 0;
  ControlBar->Insert(*gadget);
  return 1;
}

int k_GraphWin2D::OpenControlBar() {
  if (!ControlBar || ControlBar->IsWindow()) return 0;
  ControlBar->LayoutSession();
  Insert(*ControlBar, TDecoratedFrame::Top);
  if (HWindow) Layout();
  return 1;
}

int k_GraphWin2D::DestroyControlBar() {
  if (ControlBar) {
    Remove(*ControlBar);
    if (ControlBar->IsWindow()) ControlBar->Destroy();
    delete ControlBar;
    ControlBar = nullptr;
  }
  if (HWindow) Layout();
  return 1;
}
