/*
 * Keeps the last error of an object in a separately allocated state that holds the name, the error
 * and the mutex guarding both. SetError builds a new record from the current name and replaces the
 * old one; GetError passes the record or a copy of it to the caller. Copying a handler gives the
 * copy a state of its own, so the two change independently afterwards.
 */
#include <deredi/ZoErrorHandler.h>

#include <memory>
#include <mutex>
#include <string>

class ZoErrorHandlerState {
 public:
  std::string name;
  std::unique_ptr<ZoError> error;
  mutable std::mutex lock;
};

ZoErrorHandler::ZoErrorHandler(const char* name) : m_pState(new ZoErrorHandlerState) {
  m_pState->name = name ? name : "";
}

// Only the source is locked, because no other thread can know the object under construction yet.
ZoErrorHandler::ZoErrorHandler(const ZoErrorHandler& other) : m_pState(new ZoErrorHandlerState) {
  std::lock_guard<std::mutex> guard(other.m_pState->lock);
  m_pState->name = other.m_pState->name;
  if (other.m_pState->error) m_pState->error = std::make_unique<ZoError>(*other.m_pState->error);
}

// Copies into locals under the source's lock, then stores them under its own. The two locks are
// never held together, so a = b and b = a on two threads cannot deadlock.
ZoErrorHandler& ZoErrorHandler::operator=(const ZoErrorHandler& other) {
  if (this == &other) return *this;
  std::string name;
  std::unique_ptr<ZoError> error;
  {
    std::lock_guard<std::mutex> guard(other.m_pState->lock);
    name = other.m_pState->name;
    if (other.m_pState->error) error = std::make_unique<ZoError>(*other.m_pState->error);
  }
  std::lock_guard<std::mutex> guard(m_pState->lock);
  m_pState->name = std::move(name);
  m_pState->error = std::move(error);
  return *this;
}

ZoErrorHandler::~ZoErrorHandler() { delete m_pState; }

bool ZoErrorHandler::IsErrorSet() const {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  return m_pState->error != nullptr;
}

ZoError* ZoErrorHandler::GetError(short keep) {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  if (!m_pState->error) return nullptr;
  if (keep) return new ZoError(*m_pState->error);
  // The release empties the record and gives up ownership in one step under the lock, so two
  // callers cannot receive the same object.
  return m_pState->error.release();
}

void ZoErrorHandler::SetError(const char* operation, unsigned short number, int type) {
  // The null text makes ZoError compose one from name, operation and number.
  SetError(operation, number, type, nullptr);
}

void ZoErrorHandler::SetError(const char* operation, unsigned short number, int type,
                              const char* text) {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  // The record copies the name, so a later SetErrorName does not change the source of an error
  // already recorded.
  m_pState->error =
      std::make_unique<ZoError>(m_pState->name.c_str(), operation, number, type, text);
}

void ZoErrorHandler::ClearError() {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  m_pState->error.reset();
}

const char* ZoErrorHandler::GetErrorName() const {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  return m_pState->name.c_str();
}

void ZoErrorHandler::SetErrorName(const char* name) {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  m_pState->name = name ? name : "";
}

unsigned short ZoErrorHandler::GetErrorNumber() const {
  std::lock_guard<std::mutex> guard(m_pState->lock);
  return m_pState->error ? m_pState->error->GetNumber() : 0;
}
