/*
 * Lets the user choose how the device is reached and stores the choice in the device descriptor.
 * The first three letters of the selected port entry (COM, REM, TCP or USB) steer the whole page:
 * UpdateInterface shows the controls that belong to them, and Apply writes the matching descriptor
 * fields. SetupPage goes the other way and builds a port text from the descriptor to find the
 * entry in the host's list. New kinds of entry therefore need a distinct prefix and a branch in
 * all three places.
 */
#include "GeneralPage.h"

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
  kUrlLabel = 207,
  kScan = 209,
  kScanList = 210
};

std::string ComboSelection(HWND combo) {
  int i = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
  // No selection gives an empty string, which matches none of the port prefixes.
  if (i < 0) return {};
  int n = static_cast<int>(::SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
  // The reported length leaves out the terminator, so one byte is added for it; the resize below
  // cuts it off again. An error length of -1 still gives a buffer of one byte.
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
  text.resize(strlen(text.c_str()));
  return text;
}

// Prefix search of the list control; the first entry when nothing matches.
void SelectByPrefix(HWND combo, const char* prefix) {
  // A start index of -1 searches from the top of the list, and the match ignores case.
  if (::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(prefix)) == CB_ERR)
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}
}  // namespace

TDevGeneralDlg::TDevGeneralDlg(PageHost& host, TPropertySheet* sheet, TModule* module)
    : RheometerPage(host, sheet, 2000, "General", module) {}

void TDevGeneralDlg::SetupPage() {
  const struct {
    int id;
    const char* text;
  } texts[] = {{kGroupDevice, "Device"}, {kTypeLabel, "Type"},     {kGroupInterface, "Interface"},
               {kPortLabel, "Port"},     {kMasterLabel, "Deredi"}, {kUrlLabel, "URL"}};
  for (const auto& t : texts) SetText(t.id, LangGetText(t.text, 1));
  SetText(kType, m_host.FullName());

  DeviceDescriptor* d = Desc();
  HWND ports = GetDlgItem(kPorts);
  for (const std::string& p : m_host.PortList())
    ::SendMessageA(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
  char port[32];
  // The remote flag is tested before the link kind because Apply leaves the link kind untouched
  // for a remote device, so an earlier serial or TCP/IP kind may still be stored.
  if (d->remote)
    strcpy(port, "REMOTE");
  else if (d->LinkKind() == kLinkTcpIp)
    strcpy(port, "TCP/IP");
  else if (d->LinkKind() == kLinkUsb)
    strcpy(port, "USB");
  else if (d->LinkKind() == kLinkSerial)
    snprintf(port, sizeof port, "COM%i ", d->port + 1);  // the blank keeps COM1 from matching COM10
  else
    strcpy(port, "COM1 ");
  SelectByPrefix(ports, port);

  HWND bauds = GetDlgItem(kBauds);
  for (const std::string& b : m_host.BaudList())
    ::SendMessageA(bauds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b.c_str()));
  ::EnableWindow(bauds, m_host.BaudListEnabled());
  char baud[16];
  snprintf(baud, sizeof baud, "%li", static_cast<long>(d->baud));
  // The baud rate needs an exact match, since a prefix search for 1200 could stop at 12000. An
  // unlisted rate selects the first entry.
  LRESULT index = ::SendMessageA(bauds, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(baud));
  ::SendMessageA(bauds, CB_SETCURSEL, index == CB_ERR ? 0 : index, 0);

  std::vector<std::string> masters;
  if (m_host.MasterDevices(&masters)) {
    HWND list = GetDlgItem(kMasters);
    // The device's own name is left out, so the list does not offer it as its own master.
    for (const std::string& m : masters)
      if (m != d->name.data())
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.c_str()));
  }
  // One descriptor field serves two purposes: the master's name for a remote device and the
  // address for TCP/IP. Both controls start with it, and Apply reads the one that fits the
  // selected port.
  SetText(kMasters, d->masterName.data());
  SetText(kAddress, d->masterName.data());
  int stops[2] = {68, 144};
  ::SendDlgItemMessageA(GetHandle(), kScanList, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  // Needs the port selection made above, because the visible controls follow from it.
  UpdateInterface();
  // From a reference count of 2 the interface can be viewed but not edited here.
  if (m_host.RefCount() >= 2)
    for (int id : {kPorts, kBauds, kMasters, kAddress}) EnableControl(id, false);
}

std::string TDevGeneralDlg::SelectedPort() const { return ComboSelection(GetDlgItem(kPorts)); }

void TDevGeneralDlg::UpdateInterface() {
  std::string port = SelectedPort();
  EnableControl(kScan, false);
  EnableControl(kScanList, false);
  // Comparing from position 0 is valid for an empty string too; it then matches nothing, and the
  // controls of every interface are hidden.
  bool com = port.compare(0, 3, "COM") == 0;
  ShowControl(kBaudLabel, com);
  ShowControl(kBauds, com);
  if (com && ::SendDlgItemMessageA(GetHandle(), kBauds, CB_GETCURSEL, 0, 0) < 0)
    m_host.DefaultBaud(GetDlgItem(kBauds));
  bool remote = port.compare(0, 3, "REM") == 0;
  ShowControl(kMasterLabel, remote);
  ShowControl(kMasters, remote);
  bool tcp = port.compare(0, 3, "TCP") == 0;
  ShowControl(kUrlLabel, tcp);
  ShowControl(kAddress, tcp);
  ShowControl(kScan, false);
  ShowControl(kScanList, false);
  Changed();
}

LRESULT TDevGeneralDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id == kPorts && notifyCode == CBN_SELCHANGE) {
    UpdateInterface();
    return 0;
  }
  if (id == kScanList && notifyCode == LBN_DBLCLK) {
    int i = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
    if (i >= 0) {
      int n = static_cast<int>(::SendMessageA(control, LB_GETTEXTLEN, i, 0));
      std::string entry(static_cast<size_t>(n) + 1, '\0');
      ::SendMessageA(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
      entry.resize(strlen(entry.c_str()));
      // The address is the part before the first tab. Without a tab, find returns npos and the
      // whole entry is taken.
      SetText(kAddress, entry.substr(0, entry.find('\t')).c_str());
      Changed();
    }
    return 0;
  }
  return RheometerPage::EvCommand(id, control, notifyCode);
}

int TDevGeneralDlg::Apply(TPshNotify& notify) {
  DeviceDescriptor* d = Desc();
  std::string port = SelectedPort();
  // An empty or unknown entry matches no branch and leaves the descriptor unchanged.
  std::string kind = port.substr(0, 3);
  if (kind == "COM") {
    d->remote = 0;
    d->SetLinkKind(kLinkSerial);
    // Port numbers are stored from zero: "COM10 " is parsed as 10, up to the blank, and stored as
    // 9. SetupPage adds the 1 again.
    d->port = static_cast<int8_t>(atoi(port.c_str() + 3) - 1);
    d->baud = static_cast<uint32_t>(atol(Text(kBauds).c_str()));
    // Called once link kind, port and baud rate are set, so the host gets a descriptor that
    // already holds the new values.
    m_host.FillLineParams(d);
  } else if (kind == "REM") {
    d->remote = 1;
    d->masterName = Text(kMasters).c_str();
  } else if (kind == "TCP") {
    d->remote = 0;
    d->SetLinkKind(kLinkTcpIp);
    d->masterName = Text(kAddress).c_str();
  } else if (kind == "USB") {
    d->remote = 0;
    // Port, baud rate and master name keep their earlier values for USB.
    d->SetLinkKind(kLinkUsb);
  }
  return TPropertyPage::Apply(notify);
}
