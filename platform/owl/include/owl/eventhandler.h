// Response tables: the rows that send a window message, a command or a control
// notification to a member function of the C++ object behind the window.
//
//   class TMyDialog : public TDialog {
//     void CmApply();
//     void EvSize(uint sizeType, const TSize& size);
//     DECLARE_RESPONSE_TABLE(TMyDialog);
//   };
//   DEFINE_RESPONSE_TABLE1(TMyDialog, TDialog)
//     EV_COMMAND(IDC_APPLY, CmApply),
//     EV_WM_SIZE,
//   END_RESPONSE_TABLE;
//
// A class's Find searches its own rows first and then the tables of its bases,
// in the order the DEFINE macro names them; the first matching row wins.
#pragma once

#include <owl/defs.h>

#include <commctrl.h>

// Kind of a response-table row; decides how message, id and code are matched.
enum class TEventKind : uint8_t {
  End,            // terminates a table
  Message,        // a window message (Msg)
  Registered,     // a registered window message, resolved by name
  Command,        // WM_COMMAND with id Id from a menu, accelerator or a button click
  ChildNotify,    // a notification (WM_COMMAND or WM_NOTIFY) of child control Id with code Code
  NotifyAtChild,  // the same notification, handled in the control's own table
};

// Dispatcher of one row: `object` is the object that owns the table.
using TDispatchFn = LRESULT (*)(void* object, WPARAM wParam, LPARAM lParam);
using TMessageIdFn = UINT (*)();

struct TResponseTableEntry {
  TEventKind Kind;
  UINT Msg;
  UINT Id;
  UINT Code;
  TMessageIdFn RegisteredId;  // Registered rows: gives the registered message number
  TDispatchFn Dispatch;
};

// What is being looked for, and the row and object found.
struct TEventInfo {
  TEventInfo(TEventKind kind, UINT msg, UINT id = 0, UINT code = 0)
      : Kind(kind), Msg(msg), Id(id), Code(code) {}
  TEventKind Kind;
  UINT Msg;
  UINT Id;
  UINT Code;
  const TResponseTableEntry* Entry = nullptr;
  void* Object = nullptr;

  LRESULT Dispatch(WPARAM wParam, LPARAM lParam) const {
    return Entry->Dispatch(Object, wParam, lParam);
  }
};

class TEventHandler {
 public:
  virtual ~TEventHandler() = default;
  // Looks up a row for `info`; on success fills info.Entry and info.Object.
  virtual bool Find(TEventInfo& info);

 protected:
  static bool SearchEntries(const TResponseTableEntry* entries, TEventInfo& info, void* object);
};

// Registered window messages by name; the number is asked once per name.
UINT RegisteredMessage(const char* name);

#define DECLARE_RESPONSE_TABLE(cls)                       \
 public:                                                  \
  bool Find(::TEventInfo& info) override;                 \
                                                          \
 private:                                                 \
  static const ::TResponseTableEntry* ResponseEntries_(); \
                                                          \
 public:

#define OWL_RESPONSE_ENTRIES_(cls)                       \
  const ::TResponseTableEntry* cls::ResponseEntries_() { \
    using TMyClass = cls;                                \
    static const ::TResponseTableEntry entries[] = {
#define DEFINE_RESPONSE_TABLE(cls)                                                             \
  bool cls::Find(::TEventInfo& info) { return SearchEntries(ResponseEntries_(), info, this); } \
  OWL_RESPONSE_ENTRIES_(cls)

#define DEFINE_RESPONSE_TABLE1(cls, base1)                                     \
  bool cls::Find(::TEventInfo& info) {                                         \
    return SearchEntries(ResponseEntries_(), info, this) || base1::Find(info); \
  }                                                                            \
  OWL_RESPONSE_ENTRIES_(cls)

#define DEFINE_RESPONSE_TABLE2(cls, base1, base2)                                \
  bool cls::Find(::TEventInfo& info) {                                           \
    return SearchEntries(ResponseEntries_(), info, this) || base1::Find(info) || \
           base2::Find(info);                                                    \
  }                                                                              \
  OWL_RESPONSE_ENTRIES_(cls)

#define DEFINE_RESPONSE_TABLE3(cls, base1, base2, base3)                         \
  bool cls::Find(::TEventInfo& info) {                                           \
    return SearchEntries(ResponseEntries_(), info, this) || base1::Find(info) || \
           base2::Find(info) || base3::Find(info);                               \
  }                                                                              \
  OWL_RESPONSE_ENTRIES_(cls)

#define END_RESPONSE_TABLE                         \
  { ::TEventKind::End, 0, 0, 0, nullptr, nullptr } \
  }                                                \
  ;                                                \
  return entries;                                  \
  }                                                \
  static_assert(true)

#define OWL_SELF_ static_cast<TMyClass*>(o)

// ---- generic rows -------------------------------------------------------------------------------
// Any message: LRESULT method(WPARAM, LPARAM).
#define EV_MESSAGE(msg, method)                                                        \
  {                                                                                    \
    ::TEventKind::Message, UINT(msg), 0, 0, nullptr,                                   \
        [](void* o, WPARAM w, LPARAM l) -> LRESULT { return OWL_SELF_->method(w, l); } \
  }

// A message registered by name (RegisterWindowMessage): LRESULT method(WPARAM, LPARAM).
#define EV_REGISTERED(name, method)                                                    \
  {                                                                                    \
    ::TEventKind::Registered, 0, 0, 0,                                                 \
        []() -> UINT {                                                                 \
          static const UINT id = ::RegisteredMessage(name);                            \
          return id;                                                                   \
        },                                                                             \
        [](void* o, WPARAM w, LPARAM l) -> LRESULT { return OWL_SELF_->method(w, l); } \
  }

// Menu, accelerator and button-click command: void method().
#define EV_COMMAND(id, method)                               \
  {                                                          \
    ::TEventKind::Command, WM_COMMAND, UINT(id), 0, nullptr, \
        [](void* o, WPARAM, LPARAM) -> LRESULT {             \
          OWL_SELF_->method();                               \
          return 0;                                          \
        }                                                    \
  }

// Command carrying its id: void method(uint id).
#define EV_COMMAND_AND_ID(id, method)                        \
  {                                                          \
    ::TEventKind::Command, WM_COMMAND, UINT(id), 0, nullptr, \
        [](void* o, WPARAM w, LPARAM) -> LRESULT {           \
          OWL_SELF_->method(LOWORD(w));                      \
          return 0;                                          \
        }                                                    \
  }

// WM_COMMAND notification `code` of child control `id`, in the parent's table: void method().
#define EV_CHILD_NOTIFY(id, code, method)                                 \
  {                                                                       \
    ::TEventKind::ChildNotify, WM_COMMAND, UINT(id), UINT(code), nullptr, \
        [](void* o, WPARAM, LPARAM) -> LRESULT {                          \
          OWL_SELF_->method();                                            \
          return 0;                                                       \
        }                                                                 \
  }

// Same, with the id: void method(uint id).
#define EV_CHILD_NOTIFY_AND_CODE(id, code, method)                        \
  {                                                                       \
    ::TEventKind::ChildNotify, WM_COMMAND, UINT(id), UINT(code), nullptr, \
        [](void* o, WPARAM w, LPARAM) -> LRESULT {                        \
          OWL_SELF_->method(LOWORD(w));                                   \
          return 0;                                                       \
        }                                                                 \
  }

// WM_COMMAND notification `code` in the control's own table: void method().
#define EV_NOTIFY_AT_CHILD(code, method)                             \
  {                                                                  \
    ::TEventKind::NotifyAtChild, WM_COMMAND, 0, UINT(code), nullptr, \
        [](void* o, WPARAM, LPARAM) -> LRESULT {                     \
          OWL_SELF_->method();                                       \
          return 0;                                                  \
        }                                                            \
  }

// WM_NOTIFY notification `code` of child `id`: LRESULT method(NMHDR&) (the result goes back to
// the control).
#define EV_NOTIFY(id, code, method)                                        \
  {                                                                        \
    ::TEventKind::ChildNotify, WM_NOTIFY, UINT(id), UINT(code), nullptr,   \
        [](void* o, WPARAM, LPARAM l) -> LRESULT {                         \
          return LRESULT(OWL_SELF_->method(*reinterpret_cast<NMHDR*>(l))); \
        }                                                                  \
  }

// WM_NOTIFY notification `code` in the control's own table: LRESULT method(NMHDR&).
#define EV_NOTIFY_AT_CHILD_NM(code, method)                                \
  {                                                                        \
    ::TEventKind::NotifyAtChild, WM_NOTIFY, 0, UINT(code), nullptr,        \
        [](void* o, WPARAM, LPARAM l) -> LRESULT {                         \
          return LRESULT(OWL_SELF_->method(*reinterpret_cast<NMHDR*>(l))); \
        }                                                                  \
  }

// ---- control notifications (parent's table) -----------------------------------------------------
#define EV_BN_CLICKED(id, method) EV_CHILD_NOTIFY(id, BN_CLICKED, method)
#define EV_EN_CHANGE(id, method) EV_CHILD_NOTIFY(id, EN_CHANGE, method)
#define EV_EN_UPDATE(id, method) EV_CHILD_NOTIFY(id, EN_UPDATE, method)
#define EV_EN_KILLFOCUS(id, method) EV_CHILD_NOTIFY(id, EN_KILLFOCUS, method)
#define EV_EN_SETFOCUS(id, method) EV_CHILD_NOTIFY(id, EN_SETFOCUS, method)
#define EV_CBN_SELCHANGE(id, method) EV_CHILD_NOTIFY(id, CBN_SELCHANGE, method)
#define EV_CBN_CLOSEUP(id, method) EV_CHILD_NOTIFY(id, CBN_CLOSEUP, method)
#define EV_CBN_EDITCHANGE(id, method) EV_CHILD_NOTIFY(id, CBN_EDITCHANGE, method)
#define EV_CBN_KILLFOCUS(id, method) EV_CHILD_NOTIFY(id, CBN_KILLFOCUS, method)
#define EV_LBN_SELCHANGE(id, method) EV_CHILD_NOTIFY(id, LBN_SELCHANGE, method)
#define EV_LBN_DBLCLK(id, method) EV_CHILD_NOTIFY(id, LBN_DBLCLK, method)
#define EV_LBN_KILLFOCUS(id, method) EV_CHILD_NOTIFY(id, LBN_KILLFOCUS, method)

// Up-down position change: bool method(NMUPDOWN&); true refuses the change.
#define EV_UDN_DELTAPOS(id, method)                                              \
  {                                                                              \
    ::TEventKind::ChildNotify, WM_NOTIFY, UINT(id), UINT(UDN_DELTAPOS), nullptr, \
        [](void* o, WPARAM, LPARAM l) -> LRESULT {                               \
          return OWL_SELF_->method(*reinterpret_cast<NMUPDOWN*>(l)) ? 1 : 0;     \
        }                                                                        \
  }
// Tab about to change: bool method(NMHDR&); true keeps the current tab.
#define EV_TCN_SELCHANGING(id, method)                                              \
  {                                                                                 \
    ::TEventKind::ChildNotify, WM_NOTIFY, UINT(id), UINT(TCN_SELCHANGING), nullptr, \
        [](void* o, WPARAM, LPARAM l) -> LRESULT {                                  \
          return OWL_SELF_->method(*reinterpret_cast<NMHDR*>(l)) ? 1 : 0;           \
        }                                                                           \
  }
// Tab changed: void method(NMHDR&).
#define EV_TCN_SELCHANGE(id, method)                                              \
  {                                                                               \
    ::TEventKind::ChildNotify, WM_NOTIFY, UINT(id), UINT(TCN_SELCHANGE), nullptr, \
        [](void* o, WPARAM, LPARAM l) -> LRESULT {                                \
          OWL_SELF_->method(*reinterpret_cast<NMHDR*>(l));                        \
          return 0;                                                               \
        }                                                                         \
  }
// Tree selection changed: void method(NMTREEVIEWA&).
#define EV_TVN_SELCHANGED(id, method)                                               \
  {                                                                                 \
    ::TEventKind::ChildNotify, WM_NOTIFY, UINT(id), UINT(TVN_SELCHANGEDA), nullptr, \
        [](void* o, WPARAM, LPARAM l) -> LRESULT {                                  \
          OWL_SELF_->method(*reinterpret_cast<NMTREEVIEWA*>(l));                    \
          return 0;                                                                 \
        }                                                                           \
  }

// ---- window messages with the conventional handler names ---------------------------------------
#define OWL_EV_VOID_(msg, call)                                                                   \
  {                                                                                               \
    ::TEventKind::Message, UINT(msg), 0, 0, nullptr, [](void* o, WPARAM w, LPARAM l) -> LRESULT { \
      (void)w;                                                                                    \
      (void)l;                                                                                    \
      OWL_SELF_->call;                                                                            \
      return 0;                                                                                   \
    }                                                                                             \
  }

// void EvSize(uint sizeType, const TSize& size)
#define EV_WM_SIZE OWL_EV_VOID_(WM_SIZE, EvSize(uint(w), TSize(LOWORD(l), HIWORD(l))))
// void EvMove(const TPoint& clientOrigin)
#define EV_WM_MOVE OWL_EV_VOID_(WM_MOVE, EvMove(TPoint(short(LOWORD(l)), short(HIWORD(l)))))
// void EvPaint()
#define EV_WM_PAINT OWL_EV_VOID_(WM_PAINT, EvPaint())
// void EvClose()
#define EV_WM_CLOSE OWL_EV_VOID_(WM_CLOSE, EvClose())
// void EvDestroy()
#define EV_WM_DESTROY OWL_EV_VOID_(WM_DESTROY, EvDestroy())
// void EvTimer(uint timerId)
#define EV_WM_TIMER OWL_EV_VOID_(WM_TIMER, EvTimer(uint(w)))
// Mouse: void EvXxx(uint modKeys, const TPoint& point)
#define OWL_EV_MOUSE_(msg, method) \
  OWL_EV_VOID_(msg, method(uint(w), TPoint(short(LOWORD(l)), short(HIWORD(l)))))
#define EV_WM_LBUTTONDOWN OWL_EV_MOUSE_(WM_LBUTTONDOWN, EvLButtonDown)
#define EV_WM_LBUTTONUP OWL_EV_MOUSE_(WM_LBUTTONUP, EvLButtonUp)
#define EV_WM_LBUTTONDBLCLK OWL_EV_MOUSE_(WM_LBUTTONDBLCLK, EvLButtonDblClk)
#define EV_WM_RBUTTONDOWN OWL_EV_MOUSE_(WM_RBUTTONDOWN, EvRButtonDown)
#define EV_WM_RBUTTONUP OWL_EV_MOUSE_(WM_RBUTTONUP, EvRButtonUp)
#define EV_WM_MOUSEMOVE OWL_EV_MOUSE_(WM_MOUSEMOVE, EvMouseMove)
// Keys: void EvXxx(uint key, uint repeatCount, uint flags)
#define OWL_EV_KEY_(msg, method) \
  OWL_EV_VOID_(msg, method(uint(w), uint(LOWORD(l)), uint(HIWORD(l))))
#define EV_WM_CHAR OWL_EV_KEY_(WM_CHAR, EvChar)
#define EV_WM_KEYDOWN OWL_EV_KEY_(WM_KEYDOWN, EvKeyDown)
#define EV_WM_KEYUP OWL_EV_KEY_(WM_KEYUP, EvKeyUp)
// void EvSetFocus(HWND lostFocus) / void EvKillFocus(HWND getFocus)
#define EV_WM_SETFOCUS OWL_EV_VOID_(WM_SETFOCUS, EvSetFocus(reinterpret_cast<HWND>(w)))
#define EV_WM_KILLFOCUS OWL_EV_VOID_(WM_KILLFOCUS, EvKillFocus(reinterpret_cast<HWND>(w)))
// void EvContextMenu(HWND childHwnd, int x, int y)   (screen coordinates)
#define EV_WM_CONTEXTMENU      \
  OWL_EV_VOID_(WM_CONTEXTMENU, \
               EvContextMenu(reinterpret_cast<HWND>(w), short(LOWORD(l)), short(HIWORD(l))))
// void EvDrawItem(uint ctrlId, DRAWITEMSTRUCT& drawInfo)
#define EV_WM_DRAWITEM                                                           \
  {                                                                              \
    ::TEventKind::Message, WM_DRAWITEM, 0, 0, nullptr,                           \
        [](void* o, WPARAM w, LPARAM l) -> LRESULT {                             \
          OWL_SELF_->EvDrawItem(uint(w), *reinterpret_cast<DRAWITEMSTRUCT*>(l)); \
          return TRUE;                                                           \
        }                                                                        \
  }
// void EvMeasureItem(uint ctrlId, MEASUREITEMSTRUCT& measureInfo)
#define EV_WM_MEASUREITEM                                                              \
  {                                                                                    \
    ::TEventKind::Message, WM_MEASUREITEM, 0, 0, nullptr,                              \
        [](void* o, WPARAM w, LPARAM l) -> LRESULT {                                   \
          OWL_SELF_->EvMeasureItem(uint(w), *reinterpret_cast<MEASUREITEMSTRUCT*>(l)); \
          return TRUE;                                                                 \
        }                                                                              \
  }
// bool EvEraseBkgnd(HDC dc)
#define EV_WM_ERASEBKGND                                                    \
  {                                                                         \
    ::TEventKind::Message, WM_ERASEBKGND, 0, 0, nullptr,                    \
        [](void* o, WPARAM w, LPARAM) -> LRESULT {                          \
          return OWL_SELF_->EvEraseBkgnd(reinterpret_cast<HDC>(w)) ? 1 : 0; \
        }                                                                   \
  }
// void EvHScroll(uint scrollCode, uint thumbPos, HWND hWndCtl) / EvVScroll
#define EV_WM_HSCROLL \
  OWL_EV_VOID_(WM_HSCROLL, EvHScroll(uint(LOWORD(w)), uint(HIWORD(w)), reinterpret_cast<HWND>(l)))
#define EV_WM_VSCROLL \
  OWL_EV_VOID_(WM_VSCROLL, EvVScroll(uint(LOWORD(w)), uint(HIWORD(w)), reinterpret_cast<HWND>(l)))
// void EvParentNotify(uint event, uint childId, LPARAM data)
#define EV_WM_PARENTNOTIFY \
  OWL_EV_VOID_(WM_PARENTNOTIFY, EvParentNotify(uint(LOWORD(w)), uint(HIWORD(w)), l))
// void EvGetMinMaxInfo(MINMAXINFO& info)
#define EV_WM_GETMINMAXINFO \
  OWL_EV_VOID_(WM_GETMINMAXINFO, EvGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(l)))
// void EvSetFont(HFONT font, bool redraw)
#define EV_WM_SETFONT \
  OWL_EV_VOID_(WM_SETFONT, EvSetFont(reinterpret_cast<HFONT>(w), LOWORD(l) != 0))
