// k_PictureWin: the frame of the picture view. Its client is the picture
// display; its status bar holds the slider, the player buttons, the status
// text and the two display-mode buttons. Every command goes to the client.
#pragma once

#include "PlotraExport.h"
#include "TVisualObjekt.h"

#include "ZoSSFont.h"
#include <owl/framewin.h>

#include <cstdint>

// Declares a frame that is an OWL window and a TVisualObjekt at once: the view opens, places and
// deletes it through the second, while Windows messages reach the protected handlers through the
// response table. The gadget pointers stay null until Create fills them, so handlers that may run
// earlier test them first.
class TPictureDlgClient;
class TStatusBar;
class TTextGadget;
class TButtonGadget;
class k_VideoSlider;

class PLOTRA_API k_PictureWin : public TDecoratedFrame, public TVisualObjekt, public K_ZoSSFont {
 public:
  // Command ids.
  enum : int {
    // Create passes each button's id as its bitmap resource id too, so changing a button's number
    // also means renumbering its resource.
    CmPrevious = 8001,
    CmNext = 8002,
    CmPlayBackward = 8003,
    CmPlayForward = 8004,
    CmStop = 8005,
    CmFirst = 8006,
    CmLast = 8007,
    CmStretch = 8010,
    CmCentred = 8012,
    CmCopy = 8100,
    CmPrint = 8101,
    CmSaveAVI = 8102,
    CmScale = 8103,
    CmSaveImage = 8104,
    CmSaveAll = 8105,
    CmFrameRate = 8106,
    CmDelete = 8107
  };
  static constexpr int kSliderId = 2000;
  static constexpr int kStatusTextId = 2;

  k_PictureWin(int count, const uint16_t* measApps, TWindow* parent, TModule* module);
  ~k_PictureWin() override;

  bool Create() override;

  // TVisualObjekt
  int Open() override { return Create() ? 1 : 0; }
  int SetWindowDimension(TRect rect) override;
  TWindow* GetWindowPtr() override { return this; }

  bool SelectTime(float time, uint16_t measApp);
  void ReloadPictures();
  TPictureDlgClient* GetClient() const { return m_pClient; }

 protected:
  void EvPaint();
  void EvSize(uint sizeType, const TSize& size);
  void EvContextMenu(HWND child, int x, int y);
  LRESULT EvParentSized(WPARAM, LPARAM);
  void CmDisplayStretch();
  void CmDisplayCentred();
  void Command(uint id);

 private:
  void ApplyPlacement();
  void ApplyDisplayMode();

  // The client once its window is known to exist, otherwise null; GetClient can therefore return
  // null.
  TPictureDlgClient* m_pClient = nullptr;
  // The client made by the constructor, kept apart so that the destructor can stop playback even
  // if Create never succeeded.
  TPictureDlgClient* m_pOwnClient;
  K_ZoSSFont m_StatusFont{14};
  // Edges in thousandths of the parent's client area: by default the left 80 percent at full
  // height.
  TRect m_Placement{0, 0, 800, 1000};
  // Left, top, right and bottom of the slider in the status bar; keep it in step with the position
  // and size given in Create.
  TRect m_SliderRect{7, 3, 80, 17};
  TStatusBar* m_pStatusBar = nullptr;
  k_VideoSlider* m_pSlider = nullptr;
  TTextGadget* m_pText = nullptr;
  TButtonGadget* m_pStretch = nullptr;
  TButtonGadget* m_pCentred = nullptr;

  DECLARE_RESPONSE_TABLE(k_PictureWin);
};
