#pragma once
// The one text form of an operating-system error: the system's message, then
// " (os error N)" with the error number; and the one table that sorts error
// numbers into the kinds of input/output error that messages name.

#include <cstdint>
#include <string>
#include <string_view>

namespace av::core {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);


// Kinds of input/output error, named in messages by io_error_kind_name.
// Some kinds (InvalidData, WriteZero, UnexpectedEof, Other) have no error
// number of their own: the operation that detects them names them.
enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  InProgress,
  TooManyOpenFiles,
  InputOutputError,
  Other,
  Uncategorized,
};

// The kind of an error number (errno); numbers the table does not list are
// Uncategorized.
IoErrorKind io_error_kind(int error_number) noexcept;
// "NotFound", "PermissionDenied", ...
std::string_view io_error_kind_name(IoErrorKind kind) noexcept;

// A failed file operation: the kind of failure is the errno it came from
// (0 when no system call failed, e.g. a write that accepted no bytes); the
// text is the system's own unless the operation gave a message of its own.
struct IoError {
  int os_error = 0;
  std::string message;  // empty: os_error_text(os_error)

  static IoError from_errno(int error_number) { return IoError{error_number, {}}; }
  std::string text() const { return message.empty() ? os_error_text(os_error) : message; }
  // The kind of its error number; a failure no system call reported (a
  // write that accepted no bytes) is WriteZero.
  IoErrorKind kind() const noexcept;
};

}  // namespace av::core
