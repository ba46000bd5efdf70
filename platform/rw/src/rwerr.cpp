/*
 * Stores the message text of the library's errors, taking a null pointer as an empty message.
 */
#include <rw/rwerr.h>

#include <utility>

RWxmsg::RWxmsg(const char* msg) : msg_(msg ? msg : "") {}
RWxmsg::RWxmsg(std::string msg) : msg_(std::move(msg)) {}
RWxmsg::~RWxmsg() = default;
RWInternalErr::~RWInternalErr() = default;
RWExternalErr::~RWExternalErr() = default;
RWBoundsErr::~RWBoundsErr() = default;
