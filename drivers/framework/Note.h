// TNote: a small top-most box without frame controls that shows progress
// texts during long operations; deleting it closes it.
#pragma once

#include <owl/controls.h>

#include <memory>

class TNoteStat : public TStatic {
 public:
  explicit TNoteStat(TWindow* parent);
  const char* GetClassName() override { return "STATIC"; }
};

class TNote {
 public:
  explicit TNote(const char* text);
  ~TNote();
  TNote(const TNote&) = delete;
  TNote& operator=(const TNote&) = delete;

  // Shows `text` (null changes nothing), sized to its lines.
  void SetText(const char* text);
  HWND GetHandle() const { return m_static ? m_static->GetHandle() : nullptr; }

 private:
  HFONT m_font = nullptr;
  std::unique_ptr<TWindow> m_desktop;
  std::unique_ptr<TNoteStat> m_static;
};
