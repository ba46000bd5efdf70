/*
 * Lets the user choose how a temperature device is reached and keeps the choice in the device
 * descriptor. Both pages use dialog 2000 and the same control ids: one offers several kinds of
 * port and shows the controls that fit the selected kind, the other is fixed to REMOTE.
 * SetupWindow fills the controls from the descriptor, and Apply writes them back. The first three
 * letters of a port entry decide its kind, so list texts must keep beginning with COM, REM, TCP or
 * USB.
 */
#include "GeneralPages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <language/Language.h>

namespace {
enum : int {
  kGroupDevice = 100,
  kTypeLabel = 101,
  kType = 102,
  kAddress = 103,
  kGroupInterface = 200,
  kPortLabel = 201,
  kPorts = 202,
  kBaudLabel = 203,
  kBauds = 204,
  kMasterLabel = 205,
  kMasters = 206,
  kUrlLabel = 207
};

void AddEntry(HWND combo, const std::string& text) {
  ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Selects `text` exactly; an entry the list lacks is added first, so what is
// stored is shown and kept.
void SelectOrAdd(HWND combo, const std::string& text) {
  // The search starts at -1 and so covers the whole list. It compares whole strings, ignoring
  // case: "COM1 " with its trailing blank does not match an entry "COM1".
  LRESULT i = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(text.c_str()));
  if (i == CB_ERR)
    i = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageA(combo, CB_SETCURSEL, i == CB_ERR ? 0 : i, 0);
}

void LabelPage(PageControls& c) {
  const struct {
    int id;
    const char* text;
  } labels[] = {{kGroupDevice, "Device"}, {kTypeLabel, "Type"},     {kGroupInterface, "Interface"},
                {kPortLabel, "Port"},     {kBaudLabel, "Baudrate"}, {kMasterLabel, "Master"},
                {kUrlLabel, "URL"}};
  for (const auto& l : labels) c.SetLangText(l.id, l.text);
}

// Cuts the text to kRemoteTextMax bytes: of a 250-byte address the first 199 are kept.
RWCString Bounded(const std::string& text) {
  return RWCString(text.substr(0, kRemoteTextMax).c_str());
}
}  // namespace

TDevGeneralDlg::TDevGeneralDlg(TempPageHost& host, TPropertySheet* sheet, TModule* module)
    : TPropertyPage(sheet, TResId(2000), LangGetText("General", 1), TResId(), module),
      m_host(host) {}

void TDevGeneralDlg::SetupWindow() {
  TPropertyPage::SetupWindow();
  m_host.ApplyDialogFont(GetHandle());
  LabelPage(m_controls);
  m_controls.SetText(kType, "VEK");

  DeviceDescriptor* d = m_host.Descriptor();
  HWND ports = m_controls.Item(kPorts);
  for (const std::string& p : m_host.PortList()) AddEntry(ports, p);
  char port[32];
  // `remote` is tested before the link kind because storing a remote choice leaves the link kind
  // as it was, so a remote device may still say serial here. Ports count from 0 in the descriptor
  // and from 1 on display: port 2 is shown as "COM3 ".
  if (d->remote)
    strcpy(port, "REMOTE");
  else if (d->LinkKind() == kLinkSerial)
    snprintf(port, sizeof port, "COM%i ", d->port + 1);
  else if (d->LinkKind() == kLinkTcpIp)
    strcpy(port, "TCP/IP");
  else if (d->LinkKind() == kLinkUsb)
    strcpy(port, "USB");
  else
    strcpy(port, "COM1 ");
  SelectOrAdd(ports, port);

  HWND bauds = m_controls.Item(kBauds);
  for (const std::string& b : m_host.BaudList()) AddEntry(bauds, b);
  char baud[16];
  snprintf(baud, sizeof baud, "%li", static_cast<long>(d->baud));
  // A stored rate that the list lacks falls back to the first entry. With an empty list nothing
  // gets selected, and UpdateInterface then asks the host for a default.
  LRESULT i = ::SendMessageA(bauds, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(baud));
  ::SendMessageA(bauds, CB_SETCURSEL, i == CB_ERR ? 0 : i, 0);

  std::vector<std::string> masters;
  if (m_host.MasterDevices(&masters)) {
    HWND list = m_controls.Item(kMasters);
    // The device's own name is left out, so it is not offered as its own master.
    for (const std::string& m : masters)
      if (m != d->name.data()) AddEntry(list, m);
    m_controls.SetText(kMasters, d->masterName.data());
  }
  // Master name and TCP/IP address share the one descriptor field, so both controls start with the
  // same text. Apply reads the control that belongs to the chosen port kind.
  m_controls.SetText(kAddress, d->masterName.data());
  UpdateInterface();
  if (m_host.RefCount() >= 2)
    for (int id : {kPorts, kBauds, kMasters, kAddress}) m_controls.Enable(id, false);
}

// Works from the selected port text alone, so it must run after the port list has its selection.
// USB matches none of the three tests and hides the baud, master and URL controls.
void TDevGeneralDlg::UpdateInterface() {
  std::string port = m_controls.Selection(kPorts);
  bool com = port.compare(0, 3, "COM") == 0;
  m_controls.Show(kBaudLabel, com);
  m_controls.Show(kBauds, com);
  if (com && ::SendMessageA(m_controls.Item(kBauds), CB_GETCURSEL, 0, 0) < 0)
    m_host.DefaultBaud(m_controls.Item(kBauds));
  bool remote = port.compare(0, 3, "REM") == 0;
  m_controls.Show(kMasterLabel, remote);
  m_controls.Show(kMasters, remote);
  bool tcp = port.compare(0, 3, "TCP") == 0;
  m_controls.Show(kUrlLabel, tcp);
  m_controls.Show(kAddress, tcp);
  if (GetSheet()) GetSheet()->PageChanged(*this);
}

LRESULT TDevGeneralDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id == kPorts && notifyCode == CBN_SELCHANGE) {
    UpdateInterface();
    return 0;
  }
  return TPropertyPage::EvCommand(id, control, notifyCode);
}

// Stores only the fields that the chosen kind uses. A text with none of the four beginnings, such
// as the empty one when nothing is selected, leaves the descriptor as it was.
int TDevGeneralDlg::Apply(TPshNotify& notify) {
  DeviceDescriptor* d = m_host.Descriptor();
  const std::string port = m_controls.Selection(kPorts);
  const std::string kind = port.substr(0, 3);
  if (kind == "COM") {
    d->port = 0;
    d->remote = 0;
    d->SetLinkKind(kLinkSerial);
    // "COM3 " leaves "3 " after the three letters; atoi gives 3 and the stored port is 2.
    d->port = static_cast<int8_t>(atoi(port.c_str() + 3) - 1);
    d->baud = static_cast<uint32_t>(atol(m_controls.Selection(kBauds).c_str()));
    // Comes last, so that link kind, port and baud are already in the descriptor handed over.
    m_host.FillLineParams(d);
  } else if (kind == "REM") {
    d->port = 0;
    d->remote = 1;
    d->masterName = Bounded(m_controls.Text(kMasters));
  } else if (kind == "TCP") {
    d->port = 0;
    d->remote = 0;
    d->SetLinkKind(kLinkTcpIp);
    d->masterName = Bounded(m_controls.Text(kAddress));
  } else if (kind == "USB") {
    d->port = 0;
    d->remote = 0;
    d->SetLinkKind(kLinkUsb);
  }
  return TPropertyPage::Apply(notify);
}

TDevEditDlg::TDevEditDlg(TempPageHost& host, TPropertySheet* sheet, TModule* module)
    : TPropertyPage(sheet, TResId(2000), LangGetText("General", 1), TResId(), module),
      m_host(host) {}

// REMOTE is the one port entry added here, so the page does not react to a change of port: the
// master controls are shown and the baud and URL controls hidden once, at setup.
void TDevEditDlg::SetupWindow() {
  TPropertyPage::SetupWindow();
  m_host.ApplyDialogFont(GetHandle());
  LabelPage(m_controls);
  m_controls.SetText(kType, "Analog");
  DeviceDescriptor* d = m_host.Descriptor();
  HWND ports = m_controls.Item(kPorts);
  AddEntry(ports, "REMOTE");
  ::SendMessageA(ports, CB_SETCURSEL, 0, 0);
  std::vector<std::string> masters;
  if (m_host.MasterDevices(&masters)) {
    for (const std::string& m : masters) AddEntry(m_controls.Item(kMasters), m);
    m_controls.SetText(kMasters, d->masterName.data());
  }
  for (int id : {kBaudLabel, kBauds, kUrlLabel, kAddress}) m_controls.Show(id, false);
  for (int id : {kMasterLabel, kMasters}) m_controls.Show(id, true);
  if (m_host.RefCount() >= 2)
    for (int id : {kPorts, kMasters}) m_controls.Enable(id, false);
}

// Stores a remote connection whatever the port list shows; only the master name is taken from a
// control.
int TDevEditDlg::Apply(TPshNotify& notify) {
  DeviceDescriptor* d = m_host.Descriptor();
  d->remote = 1;
  d->port = 99;  // a configured remote device
  d->masterName = Bounded(m_controls.Text(kMasters));
  return TPropertyPage::Apply(notify);
}
