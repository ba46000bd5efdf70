/*
 * Keeps a chain of texts under one mutex. The public operations work under m_busy, directly or
 * through a Held helper that relies on its caller's lock; the mutex is not recursive, so a helper
 * must not call a public method of the same list. m_head owns the chain, while m_cursor and m_tail
 * only point into it. All three are null in an empty list, and a null cursor in a filled list
 * means that everything was read.
 */
#include "TextList.h"

#include <cstring>

k_listelement::k_listelement(const char* text) : m_text(text ? text : "") {}

k_listelement::~k_listelement() {
  k_listelement* next = m_next;
  while (next) {
    k_listelement* after = next->m_next;
    // Unlinked first, so that the nested destructor finds no successor and returns; otherwise it
    // would delete elements that this loop still visits.
    next->m_next = nullptr;
    delete next;
    next = after;
  }
}

k_list::~k_list() { delete m_head; }

void k_list::ClearHeld() {
  delete m_head;
  m_head = m_cursor = m_tail = nullptr;
}

void k_list::AppendHeld(const char* text) {
  auto* element = new k_listelement(text);
  if (!m_head) {
    m_head = m_tail = m_cursor = element;
    return;
  }
  m_tail->m_next = element;
  m_tail = element;
  // After A and B were read to the end, appending C makes C the text that Next returns.
  if (!m_cursor) m_cursor = element;
}

void k_list::Clear() {
  std::lock_guard<std::mutex> lock(m_busy);
  ClearHeld();
}

void k_list::Append(const char* text) {
  std::lock_guard<std::mutex> lock(m_busy);
  AppendHeld(text);
}

void k_list::Rewind() {
  std::lock_guard<std::mutex> lock(m_busy);
  m_cursor = m_head;
}

bool k_list::Next(std::string* text) {
  std::lock_guard<std::mutex> lock(m_busy);
  if (!m_cursor) return false;
  if (text) *text = m_cursor->m_text;
  m_cursor = m_cursor->m_next;
  return true;
}

bool k_list::First(std::string* text) const {
  std::lock_guard<std::mutex> lock(m_busy);
  if (!m_head) return false;
  if (text) *text = m_head->m_text;
  return true;
}

bool k_list::Empty() const {
  std::lock_guard<std::mutex> lock(m_busy);
  return m_head == nullptr;
}

bool k_list::AtEnd() const {
  std::lock_guard<std::mutex> lock(m_busy);
  return m_cursor == nullptr;
}

size_t k_list::Count() const {
  std::lock_guard<std::mutex> lock(m_busy);
  size_t n = 0;
  for (k_listelement* e = m_head; e; e = e->m_next) ++n;
  return n;
}

std::vector<std::string> k_list::TextsHeld() const {
  std::vector<std::string> texts;
  for (k_listelement* e = m_head; e; e = e->m_next) texts.push_back(e->m_text);
  return texts;
}

std::vector<std::string> k_list::Texts() const {
  std::lock_guard<std::mutex> lock(m_busy);
  return TextsHeld();
}

void k_list::AssignHeld(const std::vector<std::string>& texts) {
  ClearHeld();
  for (const std::string& text : texts) AppendHeld(text.c_str());
  m_cursor = m_head;
}

void k_list::SetNameHeld(const char* name) {
  // A name of 250 characters keeps its first 200, with the zero at index 200, the last byte; null
  // gives length 0 and skips the memcpy.
  size_t n = name ? strnlen(name, kNameSize - 1) : 0;
  if (n) memcpy(m_name, name, n);
  m_name[n] = 0;
}

void k_list::CopyFrom(const k_list& other) {
  if (&other == this) return;
  // One list's lock at a time: the copy is taken whole, then put in whole.
  std::string name;
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> lock(other.m_busy);
    name = other.m_name;
    texts = other.TextsHeld();
  }
  // The other list is unlocked by now, so two threads copying a pair of lists in opposite
  // directions cannot wait for each other.
  Assign(name, texts);
}

void k_list::Assign(const std::vector<std::string>& texts) {
  std::lock_guard<std::mutex> lock(m_busy);
  AssignHeld(texts);
}

void k_list::Assign(const std::string& name, const std::vector<std::string>& texts) {
  std::lock_guard<std::mutex> lock(m_busy);
  AssignHeld(texts);
  SetNameHeld(name.c_str());
}

std::string k_list::Name() const {
  std::lock_guard<std::mutex> lock(m_busy);
  return m_name;
}

void k_list::SetName(const char* name) {
  std::lock_guard<std::mutex> lock(m_busy);
  SetNameHeld(name);
}
