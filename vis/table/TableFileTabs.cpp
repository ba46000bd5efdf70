// The strip of file tabs above the grid: one tab per data file of the view.
#include "VisTab.h"

#include "Tabelle.h"

#undef GetYValue
#include <norax/ZoNoraxMan.h>
#include <owl/commctrls.h>
#include <owl/gdiobject.h>
#include <rw/cstring.h>

#include <string>

namespace {

constexpr int kTabControlId = 13;
constexpr int kTabHeight = 20;

// File name and extension of the legend, "-----" without one.
std::string tabText(uint16_t file) {
  RWCString legend;
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !file || !norax->GetLegendText(file, legend) || legend.length() == 0)
    return "-----";
  // The last backslash, slash or colon ends the folder part: "C:\data\a.dat" and "C:a.dat" both
  // give "a.dat".
  std::string path = legend.data();
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void k_VisTab::UpdateFileTabs() {
  if (!m_bFileTabsOn || !m_pTabelle || !m_pTabelle->GetHandle() || m_nMeasApps <= 0) return;
  if (!m_pFileTabs) {
    TRect client = m_pTabelle->GetClientRect();
    m_pFileTabs =
        new TTabControl(m_pTabelle, kTabControlId, 0, 0, client.Width(), kTabHeight, m_pModule);
    m_pFileTabs->Create();
    if (TFont* font = GetFont(false)) m_pFileTabs->SetWindowFont(*font, true);
    m_pTabelle->SetChildWindow(m_pFileTabs);
  } else {
    m_pFileTabs->SendMessage(TCM_DELETEALLITEMS);
  }
  // Tabs go in the order of m_pMeasApps, so a tab's position is also the index that
  // currentFileHandle() looks up.
  for (int32_t i = 0; i < m_nMeasApps; ++i) m_pFileTabs->Add(tabText(m_pMeasApps[i]).c_str());
  // With fewer files than before, the old selection may lie past the end; the view then falls back
  // to the first file.
  if (m_nCurrentFile >= m_pFileTabs->GetCount()) m_nCurrentFile = 0;
  m_pFileTabs->SetSel(m_nCurrentFile);
}

void k_VisTab::SelectFileTab() {
  if (!m_pFileTabs || !m_bFileTabsOn) return;
  int selected = m_pFileTabs->GetSel();
  if (selected < 0) return;
  // Stored before the rebuild, because UpdateVisObj() refills the strip, selects m_nCurrentFile
  // again and reads the channels of that file.
  m_nCurrentFile = uint16_t(selected);
  UpdateVisObj();
}
