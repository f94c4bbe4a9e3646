/*
 * Replaces a file atomically: writes a temporary sibling made by mkostemp, sets its mode, syncs
 * and closes it, renames it over the target, then syncs the folder so the rename itself lasts.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace scanvale {

namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    // A short write leaves the rest for the next pass; an interrupted one is simply retried.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string temp = path + ".XXXXXX";
  // mkstemp creates the file with mode 0600, so nobody else reads it while it is written.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  // Close runs even after a failed write so the descriptor is freed, and the rename needs every
  // step to have succeeded.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // Kept because unlink may overwrite errno.
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return -1;
  }
  SyncFolder(folder);
  return 0;
}

}  // namespace scanvale
