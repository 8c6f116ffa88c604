#pragma once
// The two kinds of failure the program reports: I/O errors, which carry a Windows-style error code and
// the message that belongs to it, and conversion errors of text that should be an integer.

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

// Error codes used by the file routines. They keep the values that stored files and users know.
namespace ioc {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3; // shown as "Invalid filename"
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int GeneralFailure = 31;
inline constexpr int SharingViolation = 32;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidNumericInput = 106;
inline constexpr int AlreadyExists = 183;
inline constexpr int FilenameTooLong = 206;
inline constexpr int FileTooLarge = 223;
inline constexpr int DeviceIoError = 1117;
inline constexpr int CantResolveName = 1921; // too many levels of symbolic links
} // namespace ioc

// The message for an I/O error code: "File not found", ..., or "I/O error <code>".
std::string ioErrorMessage(int code);

// The error code for an errno value. ENOENT becomes "path not found" (3) when the folder that should
// hold `path` does not exist, and "file not found" (2) otherwise.
int ioCodeFromErrno(int err, std::string_view path = {});

class IOError : public std::runtime_error {
public:
    explicit IOError(int code) : std::runtime_error(ioErrorMessage(code)), code_(code) {}
    int code() const { return code_; }

    // An IOError for the current errno (or `err`) of an operation on `path`.
    static IOError fromErrno(int err, std::string_view path = {}) {
        return IOError(ioCodeFromErrno(err, path));
    }

private:
    int code_;
};

class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the error box: the message with a full stop appended when its last character's code is
// greater than that of the full stop, so messages ending in ".", " ", ")" or "!" stay as they are.
std::string withFullStop(std::string message);

} // namespace orvanta
