/*
 * Makes a set of radio buttons act as one value and tells the parent window when the choice
 * changes. Clicks and SetValue both go through SelectionChanged, which sets the check marks, posts
 * the registered message and records the current id that GetValue translates back. Buttons and
 * group clear each other's pointers on destruction, so either may go first.
 */
#include "RadioGroup.h"

// ---- TRadioButtonEx ----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TRadioButtonEx, TRadioButton)
EV_NOTIFY_AT_CHILD(BN_CLICKED, BNClicked), END_RESPONSE_TABLE;

TRadioButtonEx::TRadioButtonEx(TWindow* parent, int resourceId, TRadioGroup* group)
    : TRadioButton(parent, resourceId, group), m_pRadioGroup(group) {}

TRadioButtonEx::~TRadioButtonEx() {
  // Empties the slot, so the group does not delete this button a second time.
  if (m_pRadioGroup) m_pRadioGroup->ButtonGone(this);
}

void TRadioButtonEx::BNClicked() {
  if (Group) Group->SelectionChanged(Attr.Id);
  DefaultProcessing();
}

void TRadioButtonEx::BindNow() {
  if (HWindow || !Parent || !Parent->HWindow) return;
  HWND h = ::GetDlgItem(Parent->HWindow, Attr.Id);
  if (!h) return;
  AttachHandle(h);
  SetupWindow();
}

// ---- TRadioGroup -------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TWindow* parent, int resourceId, bool suppressFirst, TModule* module)
    : TGroupBox(parent, resourceId, module),
      m_bSuppress(suppressFirst),
      m_nMessage(::RegisterWindowMessageA(MessageName)) {}

TRadioGroup::~TRadioGroup() {
  for (int i = 0; i < m_nCount; ++i) {
    TRadioButtonEx* button = m_Buttons[i];
    m_Buttons[i] = nullptr;
    if (button) {
      // Both links are cut before the delete, so the destructor cannot call back into this group.
      button->m_pRadioGroup = nullptr;
      button->Group = nullptr;
      delete button;
    }
  }
}

void TRadioGroup::ButtonGone(TRadioButtonEx* button) {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Buttons[i] == button) m_Buttons[i] = nullptr;
}

void TRadioGroup::AddButton(int controlId, unsigned long value) {
  if (m_nCount >= MaxButtons) return;
  int i = m_nCount++;
  m_Ids[i] = controlId;
  m_Values[i] = value;
  m_Buttons[i] = new TRadioButtonEx(Parent, controlId, this);
  m_Buttons[i]->BindNow();
}

// Of equal values the first button wins, and an unknown value changes nothing. A change made here
// is posted to the parent just like a click.
void TRadioGroup::SetValue(unsigned long value) {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_Values[i] == value) {
      SelectionChanged(m_Ids[i]);
      return;
    }
  }
}

unsigned long TRadioGroup::GetValue() const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Ids[i] == m_nCurrentId) return m_Values[i];
  // Also the result when no button is current, so a button whose value is 0 cannot be told apart
  // from that.
  return 0;
}

TRadioButtonEx* TRadioGroup::GetButton(int controlId) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Ids[i] == controlId) return m_Buttons[i];
  return nullptr;
}

void TRadioGroup::SelectionChanged(int controlId) {
  for (int i = 0; i < m_nCount; ++i) {
    TRadioButtonEx* button = m_Buttons[i];
    if (!button) continue;
    // Unlinked while its state changes, so that the change does not come back here.
    button->Group = nullptr;
    if (button->HWindow) button->SetCheck(m_Ids[i] == controlId ? BST_CHECKED : BST_UNCHECKED);
    button->Group = this;
  }
  // The first change is swallowed even if the id differs, but it is still recorded below.
  if (m_bSuppress) {
    m_bSuppress = false;
  } else if (controlId != m_nCurrentId) {
    HWND parent = Parent ? Parent->HWindow : nullptr;
    // Button id in the high word, group id in the low: button 101 in group 100 gives 0x00650064.
    WPARAM w = (WPARAM(UINT(controlId)) << 16) | (UINT(Attr.Id) & 0xFFFF);
    // Posted rather than sent, so the parent's thread handles it later from its message queue.
    if (parent) ::PostMessageA(parent, m_nMessage, w, reinterpret_cast<LPARAM>(this));
  }
  m_nCurrentId = controlId;
}
