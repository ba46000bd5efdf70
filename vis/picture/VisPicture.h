// k_VisPicture: view type 32, the picture series of a measurement in a
// frame of its own (k_PictureWin). Value code 1407 {f32 time, u16
// measurement handle} moves it to the first picture at or after that time.
#pragma once

#include "VisBaseObject.h"

class k_PictureWin;

class PLOTRA_API k_VisPicture : public k_VisBaseObject {
 public:
  static constexpr uint16_t kType = 32;
  static constexpr uint16_t kSelectTimeCode = 1407;
  // {f32 time; u16 handle}: 6 bytes as the host sends it.
  static constexpr uint32_t kSelectTimeSize = 6;

  k_VisPicture(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
               const char* caption);
  ~k_VisPicture() override = default;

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
  // Takes over the value copy of every code (the queue's ownership rule).
  bool SetValue(uint16_t code, void* value, uint32_t size) override;
  bool UpdateData() override;

  k_PictureWin* Frame() const;
};
