/*
 * Turns failures of file operations into the codes of `ioc` and those codes into the text a user
 * sees. IOError::fromErrno passes an errno through ioCodeFromErrno, and the IOError constructor
 * then fetches the message for the resulting code. Codes without a text of their own, such as
 * AlreadyExists, come out by number: "I/O error 183".
 */
#include "model/errors.h"

#include "model/file_kit.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace orvanta {

std::string ioErrorMessage(int code) {
    switch (code) {
    case ioc::FileNotFound:
        return "File not found";
    case ioc::PathNotFound:
        return "Invalid filename";
    case ioc::TooManyOpenFiles:
        return "Too many open files";
    case ioc::AccessDenied:
        return "File access denied";
    case ioc::ReadBeyondEnd:
        return "Read beyond end of file";
    case ioc::DiskFull:
        return "Disk full";
    case ioc::InvalidNumericInput:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

namespace {
bool parentFolderMissing(std::string_view path) {
    if (path.find('/') == std::string_view::npos) return false; // a bare name: the current folder
    struct stat st {};
    // A stat that fails for another reason, such as a folder above that may not be searched,
    // counts as missing too.
    return ::stat(folderOfPath(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}
} // namespace

int ioCodeFromErrno(int err, std::string_view path) {
    switch (err) {
    case ENOENT:
        return parentFolderMissing(path) ? ioc::PathNotFound : ioc::FileNotFound;
    case ENOTDIR:
        return ioc::PathNotFound;
    case EMFILE:
    case ENFILE:
        return ioc::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ioc::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return ioc::DiskFull;
    case EEXIST:
        return ioc::AlreadyExists;
    case ETXTBSY:
    case EWOULDBLOCK:
        return ioc::SharingViolation;
    case EIO:
        return ioc::DeviceIoError;
    case ENAMETOOLONG:
        return ioc::FilenameTooLong;
    case ELOOP:
        return ioc::CantResolveName;
    case EFBIG:
        return ioc::FileTooLarge;
    default:
        return ioc::GeneralFailure;
    }
}

std::string withFullStop(std::string message) {
    // Plain char may be signed, so without the cast the last byte of a UTF-8 letter could compare
    // as negative and get no full stop. "I/O error 31" ends in '1' (49, above 46) and becomes "I/O
    // error 31."; an empty message stays empty.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

} // namespace orvanta
