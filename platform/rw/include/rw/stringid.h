// RWStringID: the name under which a collectable class is known to the factory (its class name).
#pragma once

#include <rw/cstring.h>

class RW_API RWStringID {
 public:
  RWStringID() = default;
  RWStringID(const char* name) : name_(name) {}
  RWStringID(const RWCString& name) : name_(name) {}

  const char* data() const noexcept { return name_.data(); }
  operator const char*() const noexcept { return name_.data(); }
  const RWCString& name() const noexcept { return name_; }

  friend bool operator==(const RWStringID& a, const RWStringID& b) noexcept {
    return a.name_ == b.name_;
  }
  friend bool operator<(const RWStringID& a, const RWStringID& b) noexcept {
    return a.name_ < b.name_;
  }

 private:
  RWCString name_;
};
