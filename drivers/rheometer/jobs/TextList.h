// k_list: a named, singly linked list of texts with a read cursor, used for
// the job lists, the job data lines and the extract lines. Every operation
// that changes the list or its cursor holds the list's busy lock.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

class k_listelement {
 public:
  explicit k_listelement(const char* text);
  // Destroys the elements behind this one too (iteratively: long lists
  // must not exhaust the stack).
  ~k_listelement();
  k_listelement(const k_listelement&) = delete;
  k_listelement& operator=(const k_listelement&) = delete;

  const char* Text() const { return m_text.c_str(); }
  k_listelement* Next() const { return m_next; }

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
  // Cursor := head (without the busy lock, as the list's users expect).
  void Rewind() { m_cursor = m_head; }
  // The element at the cursor (or null); the cursor advances.
  k_listelement* Next();
  k_listelement* Head() const { return m_head; }
  k_listelement* Cursor() const { return m_cursor; }
  k_listelement* Tail() const { return m_tail; }
  size_t Count() const;

  // Replaces this list's elements and name by copies of `other`'s.
  void CopyFrom(const k_list& other);
  // Moves the cursor to `element` (which must belong to this list, or null).
  void SetCursor(k_listelement* element);

  const char* Name() const { return m_name; }
  void SetName(const char* name);
  // The name buffer (kNameSize bytes) for hooks that write it in place.
  char* NameBuffer() { return m_name; }

 private:
  mutable std::mutex m_busy;
  char m_name[kNameSize] = {};
  k_listelement* m_head = nullptr;
  k_listelement* m_cursor = nullptr;
  k_listelement* m_tail = nullptr;
};
