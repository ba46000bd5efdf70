// k_VideoSlider: the slider in the picture frame's status bar. After its own
// handling of mouse and key input it tells the picture client to show the
// picture at its position.
#pragma once

#include "PlotraExport.h"

#include <owl/commctrls.h>

class TPictureDlgClient;

class PLOTRA_API k_VideoSlider : public THSlider {
 public:
  k_VideoSlider(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr)
      : THSlider(parent, id, x, y, w, h, module) {}
  void SetClient(TPictureDlgClient* client) { m_pClient = client; }

 protected:
  void EvMouseMove(uint modKeys, const TPoint& point) { Follow(); }
  void EvLButtonDown(uint modKeys, const TPoint& point) { Follow(); }
  void EvLButtonUp(uint modKeys, const TPoint& point) { Follow(); }
  void EvKeyDown(uint key, uint repeatCount, uint flags) { Follow(); }
  void EvKeyUp(uint key, uint repeatCount, uint flags) { Follow(); }

 private:
  void Follow();
  TPictureDlgClient* m_pClient = nullptr;
  DECLARE_RESPONSE_TABLE(k_VideoSlider);
};
