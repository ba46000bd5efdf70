/*
 * Connects the host's view interface to a k_PictureWin that it creates, opens and deletes. Init
 * opens the window, SetValue moves the frame to a given time, and UpdateData makes it read its
 * pictures again. After Clear the frame pointer is null and these calls leave the frame out.
 */
#include "VisPicture.h"

#include "LibrarySettings.h"
#include "PictureWin.h"

#include <cstring>

namespace {

UINT ChildClosedMessage() {
  static const UINT id = RegisterWindowMessageA("RM_CHILDCLOSED");
  return id;
}

}  // namespace

k_VisPicture::k_VisPicture(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                           uint16_t handle, const char* caption)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, caption) {
  m_pModule = LibraryModule;
  // Only the frame object is made here; its window follows in Init.
  m_pVisObjekt = new k_PictureWin(MeasAppCount(), MeasApps(), parent, LibraryModule);
  m_nStatus = 1;
}

k_PictureWin* k_VisPicture::Frame() const { return static_cast<k_PictureWin*>(m_pVisObjekt); }

void k_VisPicture::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

bool k_VisPicture::Init() {
  if (!m_pVisObjekt) return false;
  if (!Frame()->IsWindow()) m_pVisObjekt->Open();
  return true;
}

bool k_VisPicture::Clear() {
  // The frame goes first and the notice is posted, so the parent handles it when no frame is left.
  delete m_pVisObjekt;
  m_pVisObjekt = nullptr;
  if (m_pParent && m_pParent->IsWindow()) m_pParent->PostMessage(ChildClosedMessage(), 0, 0);
  return true;
}

bool k_VisPicture::ShowVisObject(bool show) {
  if (!m_pVisObjekt) return false;
  if (Frame()->IsWindow()) Frame()->ShowWindow(show ? SW_SHOW : SW_HIDE);
  return true;
}

bool k_VisPicture::SetValue(uint16_t code, void* value, uint32_t size) {
  auto* bytes = static_cast<uint8_t*>(value);
  bool result = false;
  if (code == kSelectTimeCode) {
    // The code counts as handled even if the value is too short or the frame is gone.
    result = true;
    // A value shorter than the record names no time: nothing to select.
    if (bytes && size >= kSelectTimeSize && m_pVisObjekt) {
      float time;
      uint16_t app;
      // The record is packed, with the time in bytes 0 to 3 and the handle in bytes 4 and 5;
      // memcpy avoids any demand on alignment.
      std::memcpy(&time, bytes, 4);
      std::memcpy(&app, bytes + 4, 2);
      Frame()->SelectTime(time, app);
    }
  }
  // Runs for every code, known or not, because the value now belongs to this view.
  delete[] bytes;
  return result;
}

bool k_VisPicture::UpdateData() {
  if (m_pVisObjekt) Frame()->ReloadPictures();
  return true;
}
