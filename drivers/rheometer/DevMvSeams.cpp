// DevMv: the inertia measurement, the property pages and their adapters.
#include "DevMvSeams.h"

#include <memory>

#include "DataPage.h"
#include "DevMv.h"
#include "DriverLibrary.h"
#include "DriverWindowsHost.h"
#include "EditSheet.h"
#include "ExtendedPage.h"
#include "GeneralPage.h"
#include "OffsetPage.h"

// ---- inertia measurement -----------------------------------------------------------------

uint32_t MvInertiaSeam::State() const { return m_device.m_state; }
bool MvInertiaSeam::TakeStateBits(uint32_t bits) { return m_device.TakeStateBits(bits); }
// Clears just the bits set in the argument and leaves the rest of the state word as it is; unlike
// TakeStateBits it reports no result.
void MvInertiaSeam::ClearStateBits(uint32_t bits) { m_device.m_state &= ~bits; }
void MvInertiaSeam::SetOperationKind(int32_t kind) { m_device.m_operationKind = kind; }
int32_t MvInertiaSeam::MotorConstant3() const { return m_device.m_K[3]; }
uint32_t MvInertiaSeam::Module3Version() const { return m_device.m_moduleNumbers[3]; }
void MvInertiaSeam::SetAcquisition(bool on) { m_device.SetAcquisition(on); }
bool MvInertiaSeam::SetOmega(float speed, uint8_t resetFlag) {
  return m_device.SetOmega(speed, resetFlag);
}
bool MvInertiaSeam::SetTorque(float torque, uint8_t resetFlag) {
  return m_device.SetTorque(torque, resetFlag);
}
// Makes the same read as the rotation poll, but hands the speed on without the FilterAgainst step
// that the poll applies before publishing.
bool MvInertiaSeam::GetOmegaRaw(float* speed) { return m_device.GetOmega(speed, 0); }
bool MvInertiaSeam::GetTime(float* seconds) { return m_device.GetTime(seconds); }
// The qualified name binds the call to the DevMeas version, so an override further down the class
// hierarchy is not run here.
bool MvInertiaSeam::ResetTime() { return m_device.DevMeas::ResetTime(); }
bool MvInertiaSeam::MotorStop() { return m_device.MotorStop(); }
float MvInertiaSeam::StressFactor() const { return m_device.StressFactor(); }
float MvInertiaSeam::StrainFactor() const { return m_device.StrainFactor(); }
float MvInertiaSeam::InstrumentInertia() const { return m_device.m_inertia; }

bool DevMv::ExecuteInertia() { return m_inertiaRun.Execute(); }

// The untyped pointers are cast without a check: both must point to a float.
bool DevMv::GetInertiaResult(void* inertia, void* chisq) {
  return m_inertiaRun.GetResult(static_cast<float*>(inertia), static_cast<float*>(chisq));
}

// As with the result, x and y must point to float storage; n goes to the run unchanged.
bool DevMv::GetInertiaCurve(int32_t n, void* x, void* y) {
  return m_inertiaRun.GetCurve(n, static_cast<float*>(x), static_cast<float*>(y));
}

// ---- property pages ----------------------------------------------------------------------

DeviceDescriptor* MvPageHost::Descriptor() { return m_device.Descriptor(); }
int16_t MvPageHost::RefCount() const { return m_device.RefCount(); }
const char* MvPageHost::FullName() const { return DriverBuild().fullName; }
const char* MvPageHost::DriverName() const { return DriverBuild().name; }

std::vector<std::string> MvPageHost::PortList() {
  std::vector<std::string> list;
  m_device.GetPortList(&list);
  return list;
}

std::vector<std::string> MvPageHost::BaudList() {
  std::vector<std::string> list;
  m_device.GetBaudList(&list);
  return list;
}

// A null descriptor is skipped. The write starts at the port member and runs on into the fields
// behind it, so reordering or repacking those fields would put the parameters in the wrong places.
void MvPageHost::FillLineParams(DeviceDescriptor* descriptor) {
  // The line block starts at the port byte: data bits at +5, stop bits at
  // +7, parity at +9, flow at +10.
  if (descriptor) m_device.GetLineParams(reinterpret_cast<uint8_t*>(&descriptor->port));
}

// On false the caller's list is untouched, since it is cleared only once the remote call has
// succeeded. An empty remote list gives true and no names.
bool MvPageHost::MasterDevices(std::vector<std::string>* names) {
  RemoteFunctionTable remote = driverlib::Remote();
  if (!names || !remote.masterList) return false;
  auto buffer = std::make_unique<char[]>(kRemoteMasterListSize);
  buffer[0] = buffer[1] = 0;
  if (!remote.masterList(1, buffer.get(), kRemoteMasterListSize)) return false;
  // Two forced zeros keep the walk inside the buffer even if the text fills it: the first ends the
  // last name, the second ends the loop.
  buffer[kRemoteMasterListSize - 2] = buffer[kRemoteMasterListSize - 1] = 0;
  names->clear();
  // Names lie one after another, each with its own zero, and an empty name ends the list. For "A",
  // 0, "BC", 0, 0 the pointer stops at offsets 0 and 2, then ends at 5.
  for (const char* p = buffer.get(); p < buffer.get() + kRemoteMasterListSize && *p;
       p += strlen(p) + 1)
    names->push_back(p);
  return true;
}

// With no edit sheet the page keeps the font it has.
void MvPageHost::ApplyDialogFont(HWND page) {
  if (TEditSheet* sheet = m_device.m_editSheet) sheet->DialogFont().SetChildFonts(page);
}

// Needs m_editSheet to be set beforehand; without it no page is made. The pages share one host
// adapter, through which they reach this device.
void DevMv::AddPages() {
  TEditSheet* sheet = m_editSheet;
  if (!sheet) return;
  // The sheet owns its pages (they are its child windows) and deletes them
  // when DevBase::Edit deletes it.
  TModule* module = driverwindows::LibraryModule();
  new TDevGeneralDlg(m_pageHost, sheet, module);
  new TDevExtDlg(m_pageHost, sheet, module);
  new TDevDataDlg(m_pageHost, sheet, module);
  new TOffsetDlg(m_pageHost, sheet, module);
}
