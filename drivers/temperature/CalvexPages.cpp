// The property pages the oven adds to its edit sheet.
#include "Calvex.h"
#include "DevTempPageHost.h"
#include "DriverWindowsHost.h"
#include "EditSheet.h"
#include "ExtendedPage.h"
#include "GeneralPages.h"
#include "HardwarePage.h"
#include "TemperaturePage.h"

void Calvex::AddPages() {
  TEditSheet* sheet = m_editSheet;
  if (!sheet) return;
  m_pageHost = std::make_unique<DevTempPageHost>(*this, m_shared);
  // The sheet owns its pages and deletes them with itself.
  TModule* module = driverwindows::LibraryModule();
  new TDevGeneralDlg(*m_pageHost, sheet, module);
  new TDevHardDlg(*m_pageHost, sheet, module);
  new TDevExtDlg(*m_pageHost, sheet, 101, 102, module);
  new TDevTempDlg(*m_pageHost, sheet, false, module);
}
