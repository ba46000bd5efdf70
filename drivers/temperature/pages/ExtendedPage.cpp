/*
 * Shows one bit of the descriptor's option word as a check box: SetupWindow copies the bit into
 * the control and Apply copies the control back. The control ids are constructor arguments, so one
 * class can serve dialogs that number them differently.
 */
#include "ExtendedPage.h"

#include <language/Language.h>

#include "TempDescriptor.h"

TDevExtDlg::TDevExtDlg(TempPageHost& host, TPropertySheet* sheet, int groupId, int checkId,
                       TModule* module)
    : TPropertyPage(sheet, TResId(2008), LangGetText("Extended", 1), TResId(), module),
      m_host(host),
      m_groupId(groupId),
      m_checkId(checkId) {}

void TDevExtDlg::SetupWindow() {
  TPropertyPage::SetupWindow();
  m_host.ApplyDialogFont(GetHandle());
  m_controls.SetLangText(m_groupId, "Miscellaneous");
  m_controls.SetLangText(m_checkId, "Communication log");
  m_controls.SetChecked(m_checkId, m_host.Descriptor()->optionFlags & kOptionCommunicationLog);
}

int TDevExtDlg::Apply(TPshNotify& notify) {
  // Changes this one bit only, as the same option word also carries the write table and alarm
  // flags.
  tempdesc::SetBit(m_host.Descriptor()->optionFlags, kOptionCommunicationLog,
                   m_controls.Checked(m_checkId));
  return TPropertyPage::Apply(notify);
}
