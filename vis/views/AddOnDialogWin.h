// The frame shared by the views whose content is a dialog of the add-on
// library PlotraAdd (statistics and second graph): it creates the add-on
// dialog on its first WM_SIZE, places itself in its parent, hands the
// descriptor and the measurement-application handles to the dialog, routes
// the add-on's registered messages and offers the template/layout popup.
// What differs between the kinds is one row of AddOnFrameKind.
#pragma once

#include "AddOnLibrary.h"
#include "TVisualObjekt.h"
#include "VisBaseObject.h"

#include <ZoSSFont.h>
#include <descriptors/VisDataFlop.h>
#include <owl/framewin.h>

#include <cstdint>

// One kind of add-on frame: its texts, how many handles it keeps and the
// names of the add-on entries it calls. Rows in AddOnDialogWin.cpp.
struct AddOnFrameKind {
  const char* title;           // caption of a new frame
  const char* layoutMenuText;  // third popup entry, through the language library
  int maxHandles;              // measurement-application handles kept and handed over
  bool sizeWithDimensions;     // size entry takes (dialog, width, height), else (dialog)
  bool layoutWithPage;         // layout entry takes (dialog, owner, page), else (dialog, owner)
  bool rightsGated;            // popup entries and layout follow the statistics rights
  const char* create;
  const char* setParent;
  const char* getHwnd;
  const char* setSize;
  const char* show;
  const char* setDescriptor;
  const char* getDescriptor;
  const char* updateData;
  const char* runLayout;
  const char* destroy;
};

extern const AddOnFrameKind kStatisticFrameKind;
extern const AddOnFrameKind kGrafik2FrameKind;

class PLOTRA_API k_AddOnDialogWin : public TFrameWindow, public TVisualObjekt, public K_ZoSSFont {
 public:
  static constexpr int kHandleCapacity = 200;
  // Popup entries; a chosen one goes to the view's menu callback.
  static constexpr uint kCmdLoad = 0x7D01, kCmdSave = 0x7D02, kCmdLayout = 0x7D03;

  // Takes ownership of descriptor, the frame's own copy that the add-on reads and fills.
  k_AddOnDialogWin(const AddOnFrameKind& kind, k_ZoVisDataFlop* descriptor, TWindow* parent,
                   uint32_t handle, ViewMenuCallback menuCallback, TModule* module);
  ~k_AddOnDialogWin() override;

  bool Create() override;
  bool CanClose() override { return true; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;
  int Open() override { return Create() ? 1 : 0; }
  int SetWindowDimension(TRect rect) override;
  TWindow* GetWindowPtr() override { return this; }

  // The frame's descriptor becomes a copy of descriptor and goes to the dialog.
  bool SetDescriptor(const k_ZoVisDataFlop& descriptor);
  // The dialog's layout into the frame's descriptor, then a copy into descriptor.
  bool GetDescriptor(k_ZoVisDataFlop* descriptor);
  bool UpdateData(int32_t count, const uint16_t* handles);
  // Needs the layout bit of the statistics rights when the kind is gated by
  // them; true when the add-on accepted.
  bool RunLayout(int page);
  // The popup with the entries the rights allow enabled (caller destroys it).
  HMENU BuildContextMenu() const;

  void* DialogHandle() const { return m_hDialog; }
  HWND DialogWindow() const;
  k_ZoVisDataFlop* m_pViewDescriptor = nullptr;  // the view's current one, not owned

 protected:
  // Called before each use of the add-on dialog, on the worker thread.
  virtual void BeforeDialogUse() {}
  template <typename F>
  F Entry(const char* name) const {
    return m_hAddOn && name ? reinterpret_cast<F>(reinterpret_cast<void*>(AddOnFunction(name)))
                            : nullptr;
  }
  const AddOnFrameKind& Kind() const { return m_Kind; }
  k_ZoVisDataFlop& OwnDescriptor() { return *m_pDescriptor; }

 private:
  void Place();
  void FirstSize();

  const AddOnFrameKind& m_Kind;
  ViewMenuCallback m_pMenuCallback;
  uint32_t m_nHandle;
  bool m_bCreated = false;
  TRect m_WindowRect;
  HMODULE m_hAddOn;
  void* m_hDialog = nullptr;
  int32_t m_nCount = 0;
  uint16_t m_Data[kHandleCapacity] = {};
  k_ZoVisDataFlop* m_pDescriptor;
};
