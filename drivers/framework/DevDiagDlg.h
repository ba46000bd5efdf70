// TDevDiagDlg: the modeless diagnose window of a device. The device fills it
// (InitSVInfo) and refreshes it (UpdateSVInfo) while DevDiagnose waits.
#pragma once

#include <owl/dialog.h>

#include <atomic>

class DevBase;

class TDevDiagDlg : public TDialog {
 public:
  TDevDiagDlg(TWindow* parent, TResId resId, TModule* module, DevBase& device);
  ~TDevDiagDlg() override;

  bool IsClosed() const { return m_closed; }

 protected:
  bool EvInitDialog(HWND focus) override;
  // OK closes; 200 to 203 go to the device's hooks.
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 private:
  std::atomic<bool> m_closed{false};
  DevBase& m_device;
};
