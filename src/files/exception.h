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

// The user chose to stop: the handler ends, and no box is shown.
class EAbort : public Exception { using Exception::Exception; };

// An error that names a file: its message holds the name as the file system
// spells it, and the system's reason in the system's own words, so the error
// box shows it as the file dialogs show names, not as phrase text.
class EFileError : public Exception { using Exception::Exception; };
// A file that cannot be opened for reading.
class EFOpenError : public EFileError { using EFileError::EFileError; };
// A file that cannot be created (or replaced) for writing.
class EFCreateError : public EFileError { using EFileError::EFileError; };
// A file that was created but could not be written in full.
class EWriteError : public Exception { using Exception::Exception; };
// Text larger than a text box takes.
class EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception("Text exceeds memo capacity") {}
};

} // namespace vcl
