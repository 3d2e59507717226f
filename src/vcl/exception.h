// Errors the layer raises. Messages are byte strings, shown by the
// application's error box when a handler lets one escape.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception { using Exception::Exception; };
// A file that cannot be created (or replaced) for writing.
class EFCreateError : public Exception { using Exception::Exception; };
// A file that was created but could not be written in full.
class EWriteError : public Exception { using Exception::Exception; };
// Text larger than a text box takes.
class EOutOfResources : public Exception { using Exception::Exception; };

} // namespace vcl
