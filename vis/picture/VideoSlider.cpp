/*
 * Lets THSlider handle each input message before the client reads the position, so the picture
 * shown matches the thumb.
 */
#include "VideoSlider.h"

#include "PictureDlgClient.h"

DEFINE_RESPONSE_TABLE1(k_VideoSlider, THSlider)
EV_WM_MOUSEMOVE, EV_WM_LBUTTONDOWN, EV_WM_LBUTTONUP, EV_WM_KEYDOWN, EV_WM_KEYUP, END_RESPONSE_TABLE;

void k_VideoSlider::Follow() {
  DefaultProcessing();  // the slider moves first
  if (m_pClient) m_pClient->SliderMoved();
}
