// "Temperature": a tab-control page with the set-point offset table editor
// ("Write Offset") and the alarm limits ("Alarm"), both on the descriptor.
#pragma once

#include <vector>

#include "TabCtrlPage.h"
#include "TempPage.h"
#include "TempPageHost.h"

// One entry of the editor: what is stored, in kelvin. Entries read from the
// descriptor keep their exact values; the list shows them rounded.
struct OffsetEntry {
  float kelvin;
  float offset;
};

// The write table 'L' as the editor keeps it: ascending temperatures, at most 20.
class OffsetTableModel {
 public:
  static constexpr int kMaxEntries = 20;
  enum class AddResult { Inserted, Replaced, Full };

  // Adds an entry or replaces the one whose temperature shows the same
  // ("%6.2f" in the user's unit); `index` gets its position.
  AddResult Add(const OffsetEntry& entry, int* index);
  void Remove(int index);
  const std::vector<OffsetEntry>& Entries() const { return m_entries; }
  void Load(const DeviceDescriptor* d);
  void Store(DeviceDescriptor* d) const;
  // The list line of entry `index`: "%6.2f\t%6.2f" in the user's units.
  std::string Line(int index) const;

 private:
  std::vector<OffsetEntry> m_entries;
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
