/*
 * Reads user-named files within a limit: ReadRegularFile opens without blocking, rejects anything
 * but a regular file with EINVAL and hands the descriptor to ReadAtMost, which appends in chunks
 * and trims to the limit; FileReadError turns an outcome and errno into a message.
 */
#include "support/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scanvale {

FileRead ReadAtMost(int fd, std::size_t limit, std::string& contents) {
  char buffer[65536];
  const std::size_t start = contents.size();
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileRead::kFailed;
    if (got == 0) return FileRead::kRead;
    contents.append(buffer, static_cast<std::size_t>(got));
    // Counted from `start`, so text already in `contents` is not charged: with limit 10 and 12 new
    // bytes, 10 are kept and kTooLarge is returned.
    if (contents.size() - start > limit) {
      contents.resize(start + limit);
      return FileRead::kTooLarge;
    }
  }
}

FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& contents) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return FileRead::kFailed;
  }
  const FileRead outcome = ReadAtMost(fd, limit, contents);
  // Close may change errno, so the read's errno is saved and restored for the caller.
  const int readErrno = errno;
  ::close(fd);
  errno = readErrno;
  return outcome;
}

std::string FileReadError(const std::string& path, FileRead outcome) {
  const int error = errno;
  switch (outcome) {
    case FileRead::kRead: return {};
    case FileRead::kTooLarge: return path + ": too large";
    case FileRead::kMissing: return path + ": " + std::strerror(ENOENT);
    case FileRead::kFailed: break;
  }
  return path + ": " + (error == EINVAL ? std::string("not a regular file") : std::strerror(error));
}

}  // namespace scanvale
