/*
 * Connects the host's view interface to a graph dialog that lives in an add-on library. The view
 * owns two descriptors and a frame; the frame looks up add-on entries by name and calls them with
 * its dialog handle. A descriptor from the host goes into both view descriptors and on to the
 * frame, and an accepted layout travels back the same way. Once Clear has deleted the frame, the
 * other methods find Frame() null and do nothing.
 */
#include "VisGrafik2.h"

#include "ViewFactory.h"
#include "VisInfo.h"

#include <owl/dc.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kKindGrafik2 = 128;

// Signatures of entries found by name at run time. The compiler can't check them against the
// library, so arguments and calling convention must be kept in step by hand.
typedef BOOL(__cdecl* DlgFn)(void*);
typedef BOOL(__cdecl* IntFn)(void*, int32_t);
typedef BOOL(__cdecl* AxisFn)(void*, int16_t, int32_t);
typedef BOOL(__cdecl* RangeFn)(void*, int32_t, int32_t, int32_t);
typedef BOOL(__cdecl* XYFn)(void*, const void*, int32_t, int16_t);

k_VisBaseObject* constructGrafik2(uint16_t* measApps, TWindow* parent,
                                  ViewMenuCallback menuCallback, uint16_t handle,
                                  const char* caption) {
  return new k_VisGrafik2(measApps, parent, menuCallback, handle, caption);
}

// Registers the view kind while the module's static objects are initialised, before the host can
// ask for a view.
const bool g_registered = (RegisterGrafik2View(), true);

// The first 32-bit word of a value, when it has one.
bool firstWord(const void* data, uint32_t size, int32_t& word) {
  // The size test comes first, and memcpy copes with data that is not aligned for a 32-bit read.
  if (!data || size < 4) return false;
  std::memcpy(&word, data, 4);
  return true;
}

// An XY record: a 32-bit count and that many pairs of floats, all within size.
bool wholeXYRecord(const void* data, uint32_t size) {
  int32_t count;
  // Three pairs need 4 + 3 * 8 = 28 bytes. The product is formed in 64 bits so that a large count
  // can't wrap, and firstWord has already ensured size is at least 4, so the subtraction can't
  // either.
  return firstWord(data, size, count) && count >= 0 && uint64_t(count) * 8 <= uint64_t(size) - 4;
}

}  // namespace

void RegisterGrafik2View() { RegisterViewKind(kKindGrafik2, &constructGrafik2); }

// The base class takes over the new descriptor, which is separate from the two the view owns.
k_Grafik2Win::k_Grafik2Win(TWindow* parent, uint32_t handle, ViewMenuCallback menuCallback,
                           TModule* module)
    : k_AddOnDialogWin(kGrafik2FrameKind, new k_ZoGraphBeschFlop, parent, handle, menuCallback,
                       module) {}

bool k_Grafik2Win::SetGraphTyp(int type) {
  auto f = Entry<IntFn>("Grafik2DlgSetGraphTyp");
  // The comma drops the entry's own result: true means that it was called, not that it succeeded.
  // The methods below follow the same pattern.
  return DialogHandle() && f && (f(DialogHandle(), type), true);
}

bool k_Grafik2Win::ClearData() {
  auto f = Entry<DlgFn>("Grafik2DlgClearData");
  return DialogHandle() && f && (f(DialogHandle()), true);
}

bool k_Grafik2Win::ShowAxis(short axis, int mode) {
  auto f = Entry<AxisFn>("Grafik2DlgShowAxis");
  return DialogHandle() && f && (f(DialogHandle(), axis, mode), true);
}

bool k_Grafik2Win::SetAxisRange(int value, int second, int third) {
  auto f = Entry<RangeFn>("Grafik2DlgSetAxisRange");
  return DialogHandle() && f && (f(DialogHandle(), value, second, third), true);
}

bool k_Grafik2Win::SetXYFloatData(const void* data, int offset, short flag) {
  // Only offset 0 is accepted, and 0 is what the entry receives.
  if (offset != 0) return false;
  auto f = Entry<XYFn>("Grafik2DlgSetXYFloatData");
  return DialogHandle() && f && (f(DialogHandle(), data, 0, flag), true);
}

// ---------------------------------------------------------------------------
// View

k_VisGrafik2::k_VisGrafik2(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                           uint16_t handle, const char* title)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, title),
      m_pCurrent(new k_ZoGraphBeschFlop),
      m_pSecond(new k_ZoGraphBeschFlop) {
  (void)g_registered;
  auto* frame = new k_Grafik2Win(parent, handle, menuCallback, m_pModule);
  m_pVisObjekt = frame;
  m_nStatus = 1;
  // The base class sees the same two objects through its own pointers; this class remains the
  // owner and deletes them.
  m_pVisData = m_pCurrent;
  m_pVisDataRef = m_pSecond;
  frame->SetGrafik2Besch(*m_pCurrent);
  frame->m_pViewDescriptor = m_pCurrent;
}

k_VisGrafik2::~k_VisGrafik2() {
  // The frame is detached from the descriptor before it is destroyed, so nothing that runs during
  // its destruction can reach the descriptor through it.
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  // Cleared before the base destructor runs, which would otherwise find pointers to deleted
  // descriptors.
  m_pVisData = m_pVisDataRef = nullptr;
  delete m_pCurrent;
  delete m_pSecond;
}

void k_VisGrafik2::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

void k_VisGrafik2::PrintPage(int page, TRect& rect, uint) {
  if (Frame() && GetPrintDC()) PrintViewPageHeader(GetPrintDC()->GetHDC(), page, rect);
}

bool k_VisGrafik2::Init() {
  if (!Frame() || m_bWillBeClosed) return false;
  Frame()->Open();
  Frame()->UpdateData(MeasAppCount(), MeasApps());
  return true;
}

bool k_VisGrafik2::Clear() {
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  // Posted rather than sent, so the parent handles it only after this call has returned.
  if (m_pParent && m_pParent->GetHandle())
    PostMessageA(m_pParent->GetHandle(), RegisterWindowMessageA("RM_CHILDCLOSED"), 0, 0);
  return true;
}

bool k_VisGrafik2::RunDialog(int) {
  if (!Frame()) return false;
  bool accepted = Frame()->RunLayout();
  if (accepted) {
    // The frame holds the new layout in its own descriptor, so it is fetched into the current one
    // first and copied to the second from there.
    Frame()->GetGrafik2Besch(m_pCurrent);
    CopyVisInfo(m_pSecond, m_pCurrent);  // what the host reads back, as after a show
  }
  return accepted;
}

bool k_VisGrafik2::UpdateVisObj() {
  if (!Frame() || m_bWillBeClosed) return false;
  return Frame()->UpdateData(MeasAppCount(), MeasApps());
}

bool k_VisGrafik2::CopyData(k_ZoVisDataFlop* descriptor) {
  if (!descriptor) return false;
  m_pCurrent->Copy(descriptor);
  m_pSecond->Copy(descriptor);
  if (Frame()) Frame()->SetGrafik2Besch(*m_pCurrent);
  return true;
}

bool k_VisGrafik2::CopyVisInfo(k_ZoVisDataFlop* first, k_ZoVisDataFlop* second) {
  // Copying between descriptors of different kinds is refused.
  if (!first || !second || first->m_Kind != second->m_Kind) return false;
  first->Copy(second);
  return true;
}

bool k_VisGrafik2::ShowVisObject(bool show) {
  if (!Frame() || m_bWillBeClosed) return false;
  k_Grafik2Win* frame = Frame();
  if (!frame->HWindow) {
    // Without a window there is nothing to hide yet, so the style is changed and the window will
    // be created invisible.
    if (!show) frame->Attr.Style &= ~WS_VISIBLE;
    return true;
  }
  ::ShowWindow(frame->HWindow, show ? SW_SHOW : SW_HIDE);
  return true;
}

// Takes over data, which must come from new[] of bytes, and frees it on every path, including
// unknown codes and a frame without a window. The result is false even when a value was used.
bool k_VisGrafik2::SetValue(uint16_t code, void* data, uint32_t size) {
  k_Grafik2Win* frame = Frame() && Frame()->HWindow ? Frame() : nullptr;
  int32_t word = 0;
  if (frame) {
    switch (code) {
      case 1460:
        if (firstWord(data, size, word)) frame->SetGraphTyp(word);
        break;
      case 1461:
        frame->ClearData();
        break;
      case 1462:
      case 1464:
        // The record is checked against size before it is passed on, because the entry gets no
        // size. Code 1462 sets the flag to 1, code 1464 to 0.
        if (wholeXYRecord(data, size)) frame->SetXYFloatData(data, 0, code == 1462 ? 1 : 0);
        break;
      case 1470:
        if (firstWord(data, size, word)) frame->SetAxisRange(word, 1, 2);
        break;
      case 1471:
        // The axis is one signed byte: 0xFF arrives as -1.
        if (data && size >= 1) frame->ShowAxis(short(static_cast<int8_t*>(data)[0]), 2);
        break;
    }
  }
  delete[] static_cast<uint8_t*>(data);
  return false;
}
