// Registers the picture view (type 32) and the video page (type 16) with the
// view factory while the library is loaded.
#include "VideoWin.h"
#include "ViewFactory.h"
#include "VisPicture.h"

namespace {

k_VisBaseObject* MakePictureView(uint16_t* apps, TWindow* parent, ViewMenuCallback callback,
                                 uint16_t handle, const char* caption) {
  return new k_VisPicture(apps, parent, callback, handle, caption);
}

k_VisBaseObject* MakeVideoPage(uint16_t* apps, TWindow* parent, ViewMenuCallback callback,
                               uint16_t handle, const char* caption) {
  return new k_VisVideo(apps, parent, callback, handle, caption);
}

struct PictureViewRegistration {
  PictureViewRegistration() {
    RegisterViewKind(k_VisPicture::kType, MakePictureView);
    RegisterViewKind(k_VisVideo::kType, MakeVideoPage);
  }
  ~PictureViewRegistration() {
    RegisterViewKind(k_VisPicture::kType, nullptr);
    RegisterViewKind(k_VisVideo::kType, nullptr);
  }
} g_registration;

}  // namespace
