/*
 * Supplies the property pages with port and baud lists, master device names and the dialog font,
 * fetching each on request from the device, its edit sheet or the host's remote function table.
 */
#include "DevTempPageHost.h"

#include <cstring>
#include <memory>

#include "DriverLibrary.h"
#include "EditSheet.h"

std::vector<std::string> DevTempPageHost::PortList() {
  std::vector<std::string> list;
  m_device.GetPortList(&list);
  return list;
}

std::vector<std::string> DevTempPageHost::BaudList() {
  std::vector<std::string> list;
  m_device.GetBaudList(&list);
  return list;
}

bool DevTempPageHost::MasterDevices(std::vector<std::string>* names) {
  RemoteFunctionTable remote = driverlib::Remote();
  // A host that offers no masterList function gives false, and names stays untouched.
  if (!names || !remote.masterList) return false;
  auto buffer = std::make_unique<char[]>(kRemoteMasterListSize);
  memset(buffer.get(), 0xFF, kRemoteMasterListSize);  // no terminator unless the host writes one
  if (!remote.masterList(1, buffer.get(), kRemoteMasterListSize)) return false;
  return ParseMasterList(buffer.get(), kRemoteMasterListSize, names);
}

void DevTempPageHost::ApplyDialogFont(HWND window) {
  // Without an edit sheet the window keeps its font.
  if (TEditSheet* sheet = m_device.EditSheet()) sheet->DialogFont().SetChildFonts(window);
}
