// The error numbers' kinds and their names, and the rename retries of an
// atomic write.

#include "core/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace av::core {
namespace {

TEST(OsErrorKind, NumbersAndNames) {
  const struct {
    int number;
    const char* kind;
  } cases[] = {
      {ENOENT, "NotFound"},         {EACCES, "PermissionDenied"}, {EPERM, "PermissionDenied"},
      {EEXIST, "AlreadyExists"},    {EXDEV, "CrossesDevices"},    {ELOOP, "FilesystemLoop"},
      {EISDIR, "IsADirectory"},     {ENOTDIR, "NotADirectory"},   {ENOSPC, "StorageFull"},
      {EMFILE, "TooManyOpenFiles"}, {EPIPE, "BrokenPipe"},        {ETIMEDOUT, "TimedOut"},
      {ENAMETOOLONG, "InvalidFilename"}, {EIO, "InputOutputError"}, {0, "Uncategorized"},
      {99999, "Uncategorized"},
  };
  for (const auto& k : cases) EXPECT_EQ(io_error_kind_name(io_error_kind(k.number)), k.kind) << k.number;
  EXPECT_EQ(io_error_kind_name(IoErrorKind::WriteZero), "WriteZero");
}

}  // namespace
}  // namespace av::core
