// k_VideoWin: the video page, an empty frame into which the host places a
// window of its own (reached through VisGetWindowPtr). k_VisVideo is view
// type 16; it answers no value code.
#pragma once

#include "PlotraExport.h"
#include "TVisualObjekt.h"
#include "VisBaseObject.h"

#include <owl/framewin.h>

// Pairs an OWL frame with the TVisualObjekt interface, so a view can open and place it without
// knowing the window class. The frame has no client of its own and handles one message itself, the
// parent's resize notice, by which it keeps its share of the parent's area.
class PLOTRA_API k_VideoWin : public TDecoratedFrame, public TVisualObjekt {
 public:
  k_VideoWin(TWindow* parent, TModule* module);
  ~k_VideoWin() override;

  bool Create() override;
  int Open() override { return Create() ? 1 : 0; }
  int SetWindowDimension(TRect rect) override;
  TWindow* GetWindowPtr() override { return this; }

 protected:
  LRESULT EvParentSized(WPARAM, LPARAM);

 private:
  void ApplyPlacement();
  // Edges in thousandths of the parent's client area, kept so that the place can be worked out
  // again after each parent resize.
  TRect m_Placement{0, 0, 800, 1000};
  DECLARE_RESPONSE_TABLE(k_VideoWin);
};

// The inherited m_pVisObjekt holds the frame from construction until Clear. Several overrides
// below do no work and only report whether that frame still exists.
class PLOTRA_API k_VisVideo : public k_VisBaseObject {
 public:
  // The key under which the view factory registers this class.
  static constexpr uint16_t kType = 16;

  k_VisVideo(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
             const char* caption);
  ~k_VisVideo() override = default;

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool HasPage(int page) override { return false; }
  void PrintPage(int page, TRect& rect, uint flags) override {}

  bool Init() override;
  bool Clear() override;
  bool UpdateVisObj() override { return m_pVisObjekt != nullptr; }
  bool CopyVisInfo(k_ZoVisDataFlop*, k_ZoVisDataFlop*) override { return false; }
  bool CopyToClipboard(TClipboard&) override { return m_pVisObjekt != nullptr; }
  bool ShowVisObject(bool show) override;
  bool AddToContextMenu(unsigned, const char*, unsigned) override {
    return m_pVisObjekt != nullptr;
  }
  bool RemoveFromContextMenu(unsigned) override { return m_pVisObjekt != nullptr; }
  bool EnableContextMenuItem(unsigned) override { return m_pVisObjekt != nullptr; }
  bool DisableContextMenuItem(unsigned) override { return m_pVisObjekt != nullptr; }
  // Every code: false; the value copy is released.
  bool SetValue(uint16_t code, void* value, uint32_t size) override;

  // The cast is unchecked and relies on the constructor having stored a k_VideoWin. It must stay a
  // static_cast, which adjusts the pointer from the second base class. After Clear the result is
  // null, so callers test m_pVisObjekt first.
  k_VideoWin* Frame() const { return static_cast<k_VideoWin*>(m_pVisObjekt); }
};
