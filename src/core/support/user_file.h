#pragma once
// Reading a file that a user names or that may have been put in place by anyone (the settings
// file, a saved device list, a password file): only a regular file, opened without blocking,
// so a FIFO or a device in its place cannot hold the program, and never more than a limit.

#include <cstddef>
#include <string>

namespace scanvale {

enum class FileRead { kRead, kMissing, kFailed, kTooLarge };

// Appends what `fd` holds to `contents`, at most `limit` bytes; kTooLarge when there was more.
FileRead ReadAtMost(int fd, std::size_t limit, std::string& contents);

// The regular file at `path`, read as ReadAtMost reads. kMissing when it does not exist;
// kFailed with errno set otherwise (EINVAL: not a regular file).
FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& contents);

// "PATH: reason" for an outcome other than kRead; read errno right after the failed read.
std::string FileReadError(const std::string& path, FileRead outcome);

}  // namespace scanvale
