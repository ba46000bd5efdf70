// "Temperature": a tab-control page with the set-point offset table editor
// ("Write Offset") and the alarm limits ("Alarm"), both on the descriptor.
#pragma once

#include <string>
#include <vector>

#include "TabCtrlPage.h"
#include "TempPage.h"
#include "TempPageHost.h"

// The write table 'L' as the editor lists it: one "%6.2f\t%6.2f" line per
// entry (temperature and offset in the user's units), in ascending order of
// temperature, at most 20. Apply stores what the lines show, so the device
// gets the numbers the user saw.
class OffsetTableModel {
 public:
  static constexpr int kMaxEntries = 20;
  enum class AddResult { Inserted, Replaced, Full };

  // Adds the line of a typed temperature and offset (the user's units), or
  // replaces the line that begins with the same "%6.2f" temperature; `index`
  // gets its position.
  AddResult Add(double temperature, double offset, int* index);
  void Remove(int index);
  const std::vector<std::string>& Lines() const { return m_lines; }
  // The lines of the stored table.
  void Load(const DeviceDescriptor* d);
  // Reads the first 20 lines back ("%f %f") into the table, in kelvin.
  void Store(DeviceDescriptor* d) const;

 private:
  std::vector<std::string> m_lines;
};

class TOffsetSetTempDlg : public TTabCtrlPage {
 public:
  // `analog`: the analog form (dialog 1005, check box) instead of the oven's
  // (dialog 1006, two radio buttons).
  TOffsetSetTempDlg(TWindow* parent, TempPageHost& host, bool analog, TModule* module = nullptr);
  bool QueryLeave(TPshNotify* notify) override;
  // Writes the table and its option bit (OK of the property sheet).
  void Apply();

 protected:
  bool EvInitDialog(HWND focus) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 private:
  bool UserTable() const;
  void UpdateEnabled();
  void OnAdd();
  void OnRemove();
  void FillList();
  TempPageHost& m_host;
  bool m_analog;
  PageControls m_controls{*this};
  OffsetTableModel m_model;
};

class TAlarmTempDlg : public TTabCtrlPage {
 public:
  TAlarmTempDlg(TWindow* parent, TempPageHost& host, TModule* module = nullptr);
  bool QueryLeave(TPshNotify* notify) override;
  void Apply();

 protected:
  bool EvInitDialog(HWND focus) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 private:
  std::optional<float> Limit(int id, size_t offset) const;
  TempPageHost& m_host;
  PageControls m_controls{*this};
};

class TDevTempDlg : public TTabCtrlSheet {
 public:
  TDevTempDlg(TempPageHost& host, TPropertySheet* sheet, bool analog, TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;

 protected:
  void SetupWindow() override;

 private:
  TempPageHost& m_host;
  TOffsetSetTempDlg* m_editor;
  TAlarmTempDlg* m_alarm;
};
