/*
 * Turns an IoError into its two text forms, the structured description and the short display.
 * Operating-system errors draw their class name from error_kind_name and their text from
 * error_text; custom errors use their stored kind and message; a zero-byte write uses one fixed
 * message shared by both forms.
 */
#include "base/io_error.h"

#include <cerrno>
#include <cstring>

#include "base/decimal.h"

namespace hwsuite {

namespace {

// Shared by describe and display so the two forms of a zero-byte write always agree.
constexpr std::string_view k_write_zero_message = "failed to write whole buffer";

std::string_view custom_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::invalid_data:
      return "InvalidData";
    case ErrorKind::other:
      // Breaking out instead of returning here lets any value outside the two enumerators also
      // come out as Other.
      break;
  }
  return "Other";
}

}  // namespace

std::string_view error_kind_name(int code) {
  switch (code) {
    // Several errno values can share a class, as EPERM and EACCES do here; any value not listed
    // falls to Uncategorized.
    case EPERM:
    case EACCES:
      return "PermissionDenied";
    case ENOENT:
      return "NotFound";
    case EINTR:
      return "Interrupted";
    case E2BIG:
      return "ArgumentListTooLong";
    case EAGAIN:
      return "WouldBlock";
    case ENOMEM:
      return "OutOfMemory";
    case EBUSY:
      return "ResourceBusy";
    case EEXIST:
      return "AlreadyExists";
    case EXDEV:
      return "CrossesDevices";
    case ENOTDIR:
      return "NotADirectory";
    case EISDIR:
      return "IsADirectory";
    case EINVAL:
      return "InvalidInput";
    case ETXTBSY:
      return "ExecutableFileBusy";
    case EFBIG:
      return "FileTooLarge";
    case ENOSPC:
      return "StorageFull";
    case ESPIPE:
      return "NotSeekable";
    case EROFS:
      return "ReadOnlyFilesystem";
    case EMLINK:
      return "TooManyLinks";
    case EPIPE:
      return "BrokenPipe";
    case EDEADLK:
      return "Deadlock";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case ENOSYS:
    case ENOTSUP:
      return "Unsupported";
    case ENOTEMPTY:
      return "DirectoryNotEmpty";
    case ELOOP:
      return "FilesystemLoop";
    case EADDRINUSE:
      return "AddrInUse";
    case EADDRNOTAVAIL:
      return "AddrNotAvailable";
    case ENETDOWN:
      return "NetworkDown";
    case ENETUNREACH:
      return "NetworkUnreachable";
    case ECONNABORTED:
      return "ConnectionAborted";
    case ECONNRESET:
      return "ConnectionReset";
    case ENOTCONN:
      return "NotConnected";
    case ETIMEDOUT:
      return "TimedOut";
    case ECONNREFUSED:
      return "ConnectionRefused";
    case EHOSTUNREACH:
      return "HostUnreachable";
    case EINPROGRESS:
      return "InProgress";
    case ESTALE:
      return "StaleNetworkFileHandle";
    case EDQUOT:
      return "QuotaExceeded";
    default:
      return "Uncategorized";
  }
}

std::string error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns a pointer that may or may not point into `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  // Copied into the string before `buffer` goes out of scope, whichever storage the returned
  // pointer refers to.
  return std::string(text);
}

std::string describe_io_error(const IoError& error) {
  switch (error.source_) {
    case IoError::Source::os: {
      std::string text = "Os { code: ";
      // The three parts all read the same code_, so the number, class name and text always
      // describe one errno.
      text += decimal(error.code_);
      text += ", kind: ";
      text += error_kind_name(error.code_);
      text += ", message: \"";
      text += error_text(error.code_);
      text += "\" }";
      return text;
    }
    case IoError::Source::write_zero:
      return std::string("Error { kind: WriteZero, message: \"") +
             std::string(k_write_zero_message) + "\" }";
    case IoError::Source::custom:
      // Custom leaves the switch so that the code after it is also the result for any other source
      // value.
      break;
  }
  std::string text = "Custom { kind: ";
  text += custom_kind_name(error.kind_);
  text += ", error: \"";
  text += error.message_;
  text += "\" }";
  return text;
}

std::string display_io_error(const IoError& error) {
  switch (error.source_) {
    case IoError::Source::os:
      // The library text comes first and the number in parentheses, as in "Broken pipe (os error
      // 32)" for EPIPE in the tests.
      return error_text(error.code_) + " (os error " + decimal(error.code_) + ")";
    case IoError::Source::write_zero:
      return std::string(k_write_zero_message);
    case IoError::Source::custom:
      break;
  }
  // Only the message is shown; the custom kind appears only in describe_io_error.
  return error.message_;
}

}  // namespace hwsuite
