// Exceptions raised by the collection and persistence library.
//
//   RWxmsg          base of all; why() and what() give the message
//   RWInternalErr   a caller broke a precondition (RWBoundsErr: an index out of range)
//   RWExternalErr   bad outside input: a short or corrupt file or stream, an unknown class id
#pragma once

#include <rw/defs.h>

#include <exception>
#include <string>

class RW_API RWxmsg : public std::exception {
 public:
  explicit RWxmsg(const char* msg);
  explicit RWxmsg(std::string msg);
  ~RWxmsg() override;
  const char* why() const noexcept { return msg_.c_str(); }
  const char* what() const noexcept override { return msg_.c_str(); }

 private:
  std::string msg_;
};

class RW_API RWInternalErr : public RWxmsg {
 public:
  using RWxmsg::RWxmsg;
  ~RWInternalErr() override;
};

class RW_API RWExternalErr : public RWxmsg {
 public:
  using RWxmsg::RWxmsg;
  ~RWExternalErr() override;
};

// Raised by the checked index operations (RWOrdered::boundsCheck, operator[] of the vectors
// and of RWCString) for an index at or beyond the element count.
class RW_API RWBoundsErr : public RWInternalErr {
 public:
  using RWInternalErr::RWInternalErr;
  ~RWBoundsErr() override;
};
