// Exceptions of the library. `why()` gives a text to show the user.
#pragma once

#include <stdexcept>
#include <string>

class TXOwl : public std::runtime_error {
 public:
  explicit TXOwl(const std::string& message) : std::runtime_error(message) {}
  const char* why() const { return what(); }
};

// Printing failed (no printer, the spooler refused the job or a page).
class TXPrinter : public TXOwl {
 public:
  explicit TXPrinter(const std::string& message) : TXOwl(message) {}
};
