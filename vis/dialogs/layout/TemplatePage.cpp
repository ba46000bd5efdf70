/*
 * Puts the template page into both layout sheets and keeps its list, buttons and layout objects in
 * step. Static registration supplies a factory for each kind of layout, and the kind then settles
 * the folder listing, the file extension and the save filter. EvInitDialog must fix the folder
 * before the list is filled, because listing, opening and deleting build on it. Opening loads into
 * the working copy and brings the result into line with it, while saving writes the working copy
 * and deleting touches only the file.
 */
#include "TemplatePage.h"

#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"
#include "TemplateFolder.h"
#include "CannotWriteBox.h"

#include <descriptors/VisDataFlop.h>
#include <language/Language.h>

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>

// A double click in the list runs the same handler as the Open button, so both ways of opening
// share its checks.
DEFINE_RESPONSE_TABLE1(k_DlgTemplate, TPropertyPage)
EV_BN_CLICKED(k_DlgTemplate::IdOpen, OpenTemplate),
    EV_CHILD_NOTIFY(k_DlgTemplate::IdList, CBN_DBLCLK, OpenTemplate),
    EV_BN_CLICKED(k_DlgTemplate::IdSave, CmSaveAsTemplate),
    EV_BN_CLICKED(k_DlgTemplate::IdDelete, CmDelete), END_RESPONSE_TABLE;

namespace {

TPropertyPage* NewGraphTemplates(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                                 k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_DlgTemplate(sheet, result, working, LayoutPages::KindGraph);
}
TPropertyPage* NewTableTemplates(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                                 k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_DlgTemplate(sheet, result, working, LayoutPages::KindTable);
}

// Runs during static initialisation, so the pages are registered without an explicit call. Because
// of the &&, the table page is registered only if the graph registration returned true.
const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::Templates, NewGraphTemplates) &&
    LayoutPages::Register(LayoutPages::KindTable, LayoutPages::TableTemplates, NewTableTemplates);

}  // namespace

k_DlgTemplate::k_DlgTemplate(TPropertySheet* sheet, k_ZoVisDataFlop* result,
                             k_ZoVisDataFlop* working, uint16_t layoutType, TModule* module)
    : TPropertyPage(sheet, TemplateId, LangGetText("Templates", 1), TResId(), module),
      m_Font(14),
      m_pResult(result),
      m_pWorking(working),
      m_nLayoutType(layoutType) {
  // The controls are created with this page as their OWL parent, which deletes them with itself;
  // the destructor therefore has nothing to free.
  m_pList = new TComboBox(this, IdList);
  m_pOpen = new TButton(this, IdOpen);
  m_pSave = new TButton(this, IdSave);
  m_pCurrent = new TStatic(this, IdCurrent);
}

k_DlgTemplate::~k_DlgTemplate() = default;

bool k_DlgTemplate::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  if (m_pWorking && (m_pWorking->m_Kind == LayoutPages::KindGraph ||
                     m_pWorking->m_Kind == LayoutPages::KindTable)) {
    // The rights word follows the kind stored in the working copy, not m_nLayoutType. With a null
    // working copy or another kind, no button is disabled here.
    uint32_t rights = m_pWorking->m_Kind == LayoutPages::KindGraph ? RightsGraph : RightsTable;
    if (!(rights & PageRules::RightTemplates)) {
      ::EnableWindow(GetHandle(), FALSE);
      // Disabling the page already blocks input to its children, but Windows does not grey them
      // for that, so the buttons are disabled one by one as well.
      for (int id : {IdOpen, IdSave, IdDelete}) ::EnableWindow(GetDlgItem(id), FALSE);
    } else {
      if (!(rights & PageRules::RightTemplateOpen)) ::EnableWindow(GetDlgItem(IdOpen), FALSE);
      if (!(rights & PageRules::RightTemplateSave)) ::EnableWindow(GetDlgItem(IdSave), FALSE);
      if (!(rights & PageRules::RightTemplateDelete)) ::EnableWindow(GetDlgItem(IdDelete), FALSE);
    }
  }
  m_Font.SetChildFonts(this);
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdTitle, "Templates"},
               {IdOpen, "Open"},
               {IdSave, "Save as template"},
               {IdDelete, "Delete"},
               {IdCurrentLabel, "Current template:"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  m_pCurrent->SetText("");
  // The folder the views' template commands use too.
  std::snprintf(m_szFolder, sizeof m_szFolder, "%s", TemplateFolder().c_str());
  FillList();
  return result;
}

// Clearing first keeps repeated calls from doubling the entries; it also drops the selection, so
// Open and Delete need a new one after each refill.
void k_DlgTemplate::FillList() {
  m_pList->ClearList();
  for (const std::string& name : PageRules::TemplateNames(m_szFolder, m_nLayoutType))
    m_pList->AddString(name.c_str());
}

bool k_DlgTemplate::SelectedPath(std::string& name, std::string& path) {
  int index = m_pList->GetSelIndex();
  if (m_pList->GetCount() <= 0 || index < 0) return false;
  char text[260] = {};
  // The buffer holds 259 characters and the terminator; a longer name counts as no selection
  // instead of being cut to a different file's name.
  if (m_pList->GetStringLen(index) >= int(sizeof text)) return false;
  m_pList->GetString(text, index);
  name = text;
  // The parts are joined without a separator, so m_szFolder has to end with a backslash: "C:\T\"
  // and "flow" give "C:\T\flow" plus the extension.
  path = std::string(m_szFolder) + name + PageRules::TemplateExtension(m_nLayoutType);
  return true;
}

void k_DlgTemplate::OpenTemplate() {
  std::string name, path;
  if (!SelectedPath(name, path)) {
    std::string text = LangGetText("Error loading template!", 1);
    std::string caption = LangGetText("Message", 1);
    ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_SETFOREGROUND);
    return;
  }
  if (m_pWorking->Load(path.c_str())) {
    // Committed at once: the page has no Apply of its own.
    *m_pResult = *m_pWorking;
    m_pCurrent->SetText(name.c_str());
  } else {
    // A half-read file leaves no trace in the layout.
    *m_pWorking = *m_pResult;
  }
}

void k_DlgTemplate::CmSaveAsTemplate() {
  bool graph = m_nLayoutType == LayoutPages::KindGraph;
  std::string filter = LangGetText(graph ? "Graph layout (*.gds)" : "Table layout (*.tds)", 1);
  // The dialog expects pairs of null-terminated strings closed by an extra null, here "Graph
  // layout (*.gds)\0*.gds\0\0". The nulls are pushed singly because appending a literal stops at
  // its first one.
  filter.push_back('\0');
  filter += graph ? "*.gds" : "*.tds";
  filter.push_back('\0');
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  // Made when missing: a save dialog asked to start in a missing folder starts elsewhere.
  ::CreateDirectoryA(m_szFolder, nullptr);
  ofn.lpstrInitialDir = m_szFolder;
  ofn.lpstrDefExt = graph ? "gds" : "tds";
  // A template is a new file: the dialog must not demand an existing one.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
  if (!::GetSaveFileNameA(&ofn)) return;
  // Writes the working copy, so edits already stored there but not yet applied to the result are
  // included in the template.
  if (!m_pWorking->Save(file)) ShowCannotWriteBox(file, "Save as template");
  FillList();
}

void k_DlgTemplate::CmDelete() {
  std::string name, path;
  if (!SelectedPath(name, path)) return;
  std::string question = LangGetText("Do you really want to delete", 1);
  std::string text = question + "\n" + name + " ?";
  std::string caption = LangGetText("Question", 1);
  if (::MessageBoxA(GetHandle(), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  ::DeleteFileA(path.c_str());
  FillList();
}
