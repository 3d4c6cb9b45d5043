#include "core/os_error.h"

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace av::core {

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::system_category().message(error_number),
                     error_number);
}

namespace {

constexpr std::array<std::string_view, 44> kKindNames = {
    "NotFound",          "PermissionDenied",   "ConnectionRefused",   "ConnectionReset",
    "HostUnreachable",   "NetworkUnreachable", "ConnectionAborted",   "NotConnected",
    "AddrInUse",         "AddrNotAvailable",   "NetworkDown",         "BrokenPipe",
    "AlreadyExists",     "WouldBlock",         "NotADirectory",       "IsADirectory",
    "DirectoryNotEmpty", "ReadOnlyFilesystem", "FilesystemLoop",      "StaleNetworkFileHandle",
    "InvalidInput",      "InvalidData",        "TimedOut",            "WriteZero",
    "StorageFull",       "NotSeekable",        "QuotaExceeded",       "FileTooLarge",
    "ResourceBusy",      "ExecutableFileBusy", "Deadlock",            "CrossesDevices",
    "TooManyLinks",      "InvalidFilename",    "ArgumentListTooLong", "Interrupted",
    "Unsupported",       "UnexpectedEof",      "OutOfMemory",         "InProgress",
    "TooManyOpenFiles",  "InputOutputError",   "Other",               "Uncategorized",
};
static_assert(kKindNames.size() == static_cast<std::size_t>(IoErrorKind::Uncategorized) + 1);

using K = IoErrorKind;
// The error numbers of this system, each with its kind.
constexpr std::pair<int, IoErrorKind> kErrnoKinds[] = {
    {ENOENT, K::NotFound},
    {EACCES, K::PermissionDenied},
    {EPERM, K::PermissionDenied},
    {ECONNREFUSED, K::ConnectionRefused},
    {ECONNRESET, K::ConnectionReset},
    {EHOSTUNREACH, K::HostUnreachable},
    {ENETUNREACH, K::NetworkUnreachable},
    {ECONNABORTED, K::ConnectionAborted},
    {ENOTCONN, K::NotConnected},
    {EADDRINUSE, K::AddrInUse},
    {EADDRNOTAVAIL, K::AddrNotAvailable},
    {ENETDOWN, K::NetworkDown},
    {EPIPE, K::BrokenPipe},
    {EEXIST, K::AlreadyExists},
    {EAGAIN, K::WouldBlock},
    {ENOTDIR, K::NotADirectory},
    {EISDIR, K::IsADirectory},
    {ENOTEMPTY, K::DirectoryNotEmpty},
    {EROFS, K::ReadOnlyFilesystem},
    {ELOOP, K::FilesystemLoop},
    {ESTALE, K::StaleNetworkFileHandle},
    {EINVAL, K::InvalidInput},
    {ETIMEDOUT, K::TimedOut},
    {ENOSPC, K::StorageFull},
    {ESPIPE, K::NotSeekable},
    {EDQUOT, K::QuotaExceeded},
    {EFBIG, K::FileTooLarge},
    {EBUSY, K::ResourceBusy},
    {ETXTBSY, K::ExecutableFileBusy},
    {EDEADLK, K::Deadlock},
    {EXDEV, K::CrossesDevices},
    {EMLINK, K::TooManyLinks},
    {ENAMETOOLONG, K::InvalidFilename},
    {E2BIG, K::ArgumentListTooLong},
    {EINTR, K::Interrupted},
    {ENOSYS, K::Unsupported},
    {EOPNOTSUPP, K::Unsupported},
    {ENOMEM, K::OutOfMemory},
    {EINPROGRESS, K::InProgress},
    {EMFILE, K::TooManyOpenFiles},
    {ENFILE, K::TooManyOpenFiles},
    {EIO, K::InputOutputError},
};

}  // namespace

IoErrorKind io_error_kind(int error_number) noexcept {
  for (const auto& [number, kind] : kErrnoKinds) {
    if (number == error_number) return kind;
  }
  return IoErrorKind::Uncategorized;
}

std::string_view io_error_kind_name(IoErrorKind kind) noexcept {
  return kKindNames[static_cast<std::size_t>(kind)];
}

IoErrorKind IoError::kind() const noexcept {
  return os_error == 0 ? IoErrorKind::WriteZero : io_error_kind(os_error);
}

}  // namespace av::core
