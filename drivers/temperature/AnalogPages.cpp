// The property pages the analog device adds to its edit sheet.
#include "Analog.h"
#include "DevTempPageHost.h"
#include "DriverWindowsHost.h"
#include "EditSheet.h"
#include "ExtendedPage.h"
#include "GeneralPages.h"
#include "TemperaturePage.h"

void ANALOG::AddPages() {
  TEditSheet* sheet = m_editSheet;
  if (!sheet) return;
  m_pageHost = std::make_unique<DevTempPageHost>(*this, nullptr);
  TModule* module = driverwindows::LibraryModule();
  new TDevEditDlg(*m_pageHost, sheet, module);
  new TDevExtDlg(*m_pageHost, sheet, 140, 141, module);
  new TDevTempDlg(*m_pageHost, sheet, true, module);
}
