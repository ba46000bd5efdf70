// The multi view (view type 4): an empty top-level frame into which the host
// places other views; their frames become its child windows and follow its
// size in per mille of its client area.
#pragma once

#include "TVisualObjekt.h"
#include "VisBaseObject.h"

#include <owl/framewin.h>

class PLOTRA_API k_MultiVis : public TFrameWindow, public TVisualObjekt {
 public:
  k_MultiVis(TWindow* parent, bool& windowClosed, ViewMenuCallback menuCallback, uint16_t handle,
             const char* title);
  ~k_MultiVis() override;

  bool CanClose() override { return true; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int Open() override;
  TWindow* GetWindowPtr() override { return this; }

 private:
  bool& m_rWindowClosed;
  ViewMenuCallback m_pMenuCallback;
  uint16_t m_nHandle;
};

class PLOTRA_API k_VisMulti : public k_VisBaseObject {
 public:
  k_VisMulti(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
             const char* title);
  ~k_VisMulti() override;

  bool Init() override;
  // Closes the views still placed inside the frame first, so that none of
  // them outlives its parent window, then deletes the frame.
  bool Clear() override;
  bool ReconnectData() override { return false; }
  void InitVis() override {}
  bool ShowVisObject(bool show) override;

 private:
  k_MultiVis* Frame() const;
  void CloseContainedViews();

  bool m_bWindowClosed = false;
};

void RegisterMultiView();
