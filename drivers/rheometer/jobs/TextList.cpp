#include "TextList.h"

#include <cstring>

k_listelement::k_listelement(const char* text) : m_text(text ? text : "") {}

k_listelement::~k_listelement() {
  k_listelement* next = m_next;
  while (next) {
    k_listelement* after = next->m_next;
    next->m_next = nullptr;
    delete next;
    next = after;
  }
}

k_list::~k_list() { delete m_head; }

void k_list::Clear() {
  std::lock_guard<std::mutex> lock(m_busy);
  delete m_head;
  m_head = m_cursor = m_tail = nullptr;
}

void k_list::Append(const char* text) {
  auto* element = new k_listelement(text);
  std::lock_guard<std::mutex> lock(m_busy);
  if (!m_head) {
    m_head = m_tail = m_cursor = element;
    return;
  }
  m_tail->m_next = element;
  m_tail = element;
  if (!m_cursor) m_cursor = element;
}

k_listelement* k_list::Next() {
  std::lock_guard<std::mutex> lock(m_busy);
  k_listelement* element = m_cursor;
  if (element) m_cursor = element->m_next;
  return element;
}

size_t k_list::Count() const {
  std::lock_guard<std::mutex> lock(m_busy);
  size_t n = 0;
  for (k_listelement* e = m_head; e; e = e->m_next) ++n;
  return n;
}

void k_list::CopyFrom(const k_list& other) {
  if (&other == this) return;
  Clear();
  for (k_listelement* e = other.Head(); e; e = e->Next()) Append(e->Text());
  SetName(other.Name());
  Rewind();
}

void k_list::SetCursor(k_listelement* element) {
  std::lock_guard<std::mutex> lock(m_busy);
  m_cursor = element;
}

void k_list::SetName(const char* name) {
  size_t n = name ? strnlen(name, kNameSize - 1) : 0;
  if (n) memcpy(m_name, name, n);
  m_name[n] = 0;
}
