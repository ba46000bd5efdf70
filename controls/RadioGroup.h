// TRadioGroup: a group box and its radio buttons as one choice with a value.
// Each button carries a value; the group checks exactly one and posts the
// registered message "TRadioGroup" to its parent window when the choice
// changes: wParam = (button id << 16) | group box id, lParam = the group.
#pragma once

#include <owl/controls.h>

class TRadioGroup;

class TRadioButtonEx : public TRadioButton {
 public:
  TRadioButtonEx(TWindow* parent, int resourceId, TRadioGroup* group);
  ~TRadioButtonEx() override;

 protected:
  friend class TRadioGroup;
  // A click goes to the group, which sets every check state.
  void BNClicked();
  void BindNow();
  TRadioGroup* m_pRadioGroup;
  DECLARE_RESPONSE_TABLE(TRadioButtonEx);
};

class TRadioGroup : public TGroupBox {
 public:
  static constexpr int MaxButtons = 10;
  static constexpr const char* MessageName = "TRadioGroup";

  // suppressFirst: the first selection change posts no notification.
  TRadioGroup(TWindow* parent, int resourceId, bool suppressFirst = false,
              TModule* module = nullptr);
  ~TRadioGroup() override;

  // An 11th button is ignored.
  void AddButton(int controlId, unsigned long value);
  // Selects the first button carrying value; an unknown value changes nothing.
  void SetValue(unsigned long value);
  // The checked button's value, 0 when none.
  unsigned long GetValue() const;
  TRadioButtonEx* GetButton(int controlId) const;
  int GetCurrentId() const { return m_nCurrentId; }
  int GetCount() const { return m_nCount; }
  UINT GetMessageId() const { return m_nMessage; }

  void SelectionChanged(int controlId) override;

 private:
  friend class TRadioButtonEx;
  void ButtonGone(TRadioButtonEx* button);

  bool m_bSuppress;
  int m_nCurrentId = 0;
  int m_Ids[MaxButtons] = {};
  TRadioButtonEx* m_Buttons[MaxButtons] = {};
  unsigned long m_Values[MaxButtons] = {};
  int m_nCount = 0;
  UINT m_nMessage;
};
