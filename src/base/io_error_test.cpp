/*
 * Pins the exact text of both renderings and the errno class table; the expected strings assume
 * the numbers and messages of the platform's C library.
 */
#include "base/io_error.h"

#include <hwsuite/hwsuite.h>

#include <cerrno>

namespace hwsuite {
namespace {

HW_SUITE(base::io_error);

HW_TEST(describe_renders_each_form) {
  // Each case pairs one error with the whole description it must render to.
  struct Case {
    IoError error;
    const char* expected;
  };
  // ENXIO is absent from the class table, so its case checks the Uncategorized fallback while
  // still showing the library text.
  const Case cases[] = {
      {IoError::from_errno(ENOENT),
       R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {IoError::from_errno(EPIPE), R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
      {IoError::from_errno(ENOSPC),
       R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
      {IoError::from_errno(EACCES),
       R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {IoError::from_errno(ENXIO),
       R"(Os { code: 6, kind: Uncategorized, message: "No such device or address" })"},
      {IoError::write_zero(),
       R"(Error { kind: WriteZero, message: "failed to write whole buffer" })"},
      {IoError::custom(ErrorKind::invalid_data, "unrecognized format option Q"),
       R"(Custom { kind: InvalidData, error: "unrecognized format option Q" })"},
  };
  // Compares whole strings, so any change to punctuation, quoting or order in describe_io_error
  // fails here.
  for (const Case& c : cases) {
    HW_CHECK_EQ(describe_io_error(c.error), c.expected);
  }
}

HW_TEST(describe_names_every_error_class) {
  struct Case {
    int code;
    const char* kind;
  };
  // Lists every errno that error_kind_name names, including both values of each shared class, plus
  // two unlisted values that must fall to Uncategorized.
  const Case cases[] = {
      {EPERM, "PermissionDenied"},
      {EACCES, "PermissionDenied"},
      {ENOENT, "NotFound"},
      {EINTR, "Interrupted"},
      {E2BIG, "ArgumentListTooLong"},
      {EAGAIN, "WouldBlock"},
      {ENOMEM, "OutOfMemory"},
      {EBUSY, "ResourceBusy"},
      {EEXIST, "AlreadyExists"},
      {EXDEV, "CrossesDevices"},
      {ENOTDIR, "NotADirectory"},
      {EISDIR, "IsADirectory"},
      {EINVAL, "InvalidInput"},
      {ETXTBSY, "ExecutableFileBusy"},
      {EFBIG, "FileTooLarge"},
      {ENOSPC, "StorageFull"},
      {ESPIPE, "NotSeekable"},
      {EROFS, "ReadOnlyFilesystem"},
      {EMLINK, "TooManyLinks"},
      {EPIPE, "BrokenPipe"},
      {EDEADLK, "Deadlock"},
      {ENAMETOOLONG, "InvalidFilename"},
      {ENOSYS, "Unsupported"},
      {ENOTSUP, "Unsupported"},
      {ENOTEMPTY, "DirectoryNotEmpty"},
      {ELOOP, "FilesystemLoop"},
      {EADDRINUSE, "AddrInUse"},
      {EADDRNOTAVAIL, "AddrNotAvailable"},
      {ENETDOWN, "NetworkDown"},
      {ENETUNREACH, "NetworkUnreachable"},
      {ECONNABORTED, "ConnectionAborted"},
      {ECONNRESET, "ConnectionReset"},
      {ENOTCONN, "NotConnected"},
      {ETIMEDOUT, "TimedOut"},
      {ECONNREFUSED, "ConnectionRefused"},
      {EHOSTUNREACH, "HostUnreachable"},
      {EINPROGRESS, "InProgress"},
      {ESTALE, "StaleNetworkFileHandle"},
      {EDQUOT, "QuotaExceeded"},
      {EIO, "Uncategorized"},
      {ENOTTY, "Uncategorized"},
  };
  for (const Case& c : cases) {
    // The errno is passed as context so a failing case reports which value went wrong.
    HW_CHECK_EQ(error_kind_name(c.code), c.kind, "errno ", c.code);
  }
}

HW_TEST(display_adds_the_os_error_number) {
  // Only the operating-system form gains the number; the other two return their message unchanged.
  HW_CHECK_EQ(display_io_error(IoError::from_errno(EPIPE)), "Broken pipe (os error 32)");
  HW_CHECK_EQ(display_io_error(IoError::write_zero()), "failed to write whole buffer");
  // The custom kind is left out of the display form.
  HW_CHECK_EQ(display_io_error(IoError::custom(ErrorKind::invalid_data, "bad")), "bad");
}

}  // namespace
}  // namespace hwsuite
