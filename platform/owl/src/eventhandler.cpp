/*
 * Finds the response table entry that handles an event. SearchEntries walks a table up to its End
 * entry, and the first match fills in Entry and Object; without a match info stays untouched.
 */
#include <owl/eventhandler.h>

#include <map>
#include <mutex>
#include <string>

bool TEventHandler::Find(TEventInfo&) { return false; }

bool TEventHandler::SearchEntries(const TResponseTableEntry* entries, TEventInfo& info,
                                  void* object) {
  for (const TResponseTableEntry* e = entries; e && e->Kind != TEventKind::End; ++e) {
    bool match = false;
    switch (info.Kind) {
      case TEventKind::Message:
        match = (e->Kind == TEventKind::Message && e->Msg == info.Msg) ||
                (e->Kind == TEventKind::Registered && e->RegisteredId() == info.Msg);
        break;
      // Code 1 is an accelerator, so the limit admits menus, clicks and accelerators but not
      // notifications such as EN_CHANGE (0x0300).
      case TEventKind::Command:
        // A button click (BN_CLICKED is 0) counts as a command like a menu item or accelerator.
        match = e->Kind == TEventKind::Command && e->Id == info.Id && info.Code <= 1;
        break;
      case TEventKind::ChildNotify:
        match = e->Kind == TEventKind::ChildNotify && e->Msg == info.Msg && e->Id == info.Id &&
                e->Code == info.Code;
        break;
      // Id is not compared here, unlike for ChildNotify.
      case TEventKind::NotifyAtChild:
        match = e->Kind == TEventKind::NotifyAtChild && e->Msg == info.Msg && e->Code == info.Code;
        break;
      default:
        break;
    }
    if (match) {
      info.Entry = e;
      info.Object = object;
      return true;
    }
  }
  return false;
}

UINT RegisteredMessage(const char* name) {
  static std::mutex lock;
  static std::map<std::string, UINT> ids;
  // The map is shared by all callers, so lookup and insertion happen under one lock. Names are
  // copied into it as keys.
  std::lock_guard<std::mutex> guard(lock);
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  UINT id = ::RegisterWindowMessageA(name);
  ids.emplace(name, id);
  return id;
}
