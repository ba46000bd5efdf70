// k_list: a named, singly linked list of texts with a read cursor, used for
// the job lists, the job data lines and the extract lines. Host threads, the
// poll and the transfer sequences use one list at the same time, so every
// operation holds the list's busy lock for its whole length, and a read hands
// out a copy of a text, never an element: a clear or an append on another
// thread waits for the copy, and what was handed out stays the caller's.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class k_listelement {
 public:
  explicit k_listelement(const char* text);
  // Destroys the elements behind this one too (iteratively: long lists
  // must not exhaust the stack).
  ~k_listelement();
  k_listelement(const k_listelement&) = delete;
  k_listelement& operator=(const k_listelement&) = delete;

 private:
  friend class k_list;
  std::string m_text;
  k_listelement* m_next = nullptr;
};

class k_list {
 public:
  static constexpr size_t kNameSize = 201;  // 200 characters and the zero

  k_list() = default;
  ~k_list();
  k_list(const k_list&) = delete;
  k_list& operator=(const k_list&) = delete;

  void Clear();
  // Appends a copy; the first element also becomes head and cursor, and an
  // empty cursor moves to the new element.
  void Append(const char* text);
  // Cursor := head.
  void Rewind();
  // Copies the text at the cursor into `text` and advances the cursor; false
  // (and `text` untouched) at the end.
  bool Next(std::string* text);
  // A copy of the first text; false when the list is empty.
  bool First(std::string* text) const;
  bool Empty() const;
  bool AtEnd() const;  // no cursor
  size_t Count() const;
  // Copies of all texts, head first.
  std::vector<std::string> Texts() const;
  // Takes the texts from the cursor on while `take` (called with the text at
  // the cursor when the call began, and the text in question) holds for
  // them, and moves the cursor behind them, all in one hold. `atCursor` gets
  // the text at the cursor when there is one. False without a cursor.
  template <class F>
  bool TakeRun(F take, std::string* atCursor, std::vector<std::string>* taken);

  // Replaces this list's elements and name by copies of `other`'s; the cursor
  // at the head. A reader of this list sees the old list or the new one.
  void CopyFrom(const k_list& other);
  // Replaces the elements (and the name) by copies of `texts` (and `name`)
  // in one step; the cursor at the head.
  void Assign(const std::vector<std::string>& texts);
  void Assign(const std::string& name, const std::vector<std::string>& texts);

  std::string Name() const;
  // At most kNameSize - 1 characters of `name` (null: empty).
  void SetName(const char* name);

 private:
  // Caller holds m_busy.
  void ClearHeld();
  void AppendHeld(const char* text);
  void AssignHeld(const std::vector<std::string>& texts);
  std::vector<std::string> TextsHeld() const;
  void SetNameHeld(const char* name);

  mutable std::mutex m_busy;
  char m_name[kNameSize] = {};        // guarded by m_busy
  k_listelement* m_head = nullptr;    // guarded by m_busy
  k_listelement* m_cursor = nullptr;  // guarded by m_busy
  k_listelement* m_tail = nullptr;    // guarded by m_busy
};

template <class F>
bool k_list::TakeRun(F take, std::string* atCursor, std::vector<std::string>* taken) {
  std::lock_guard<std::mutex> lock(m_busy);
  if (!m_cursor) return false;
  const std::string first = m_cursor->m_text;
  if (atCursor) *atCursor = first;
  for (; m_cursor && take(first, m_cursor->m_text); m_cursor = m_cursor->m_next)
    if (taken) taken->push_back(m_cursor->m_text);
  return true;
}
