/*
 * Serves an exchange's body from caller-held bytes or from an ordered list of text and file
 * segments. SegmentedBody fixes its total size as pieces are added; Read then walks the segments
 * using current_ and each segment's done count. A sender may instead ask MemoryAhead how many
 * in-memory bytes precede the next file piece, take that piece through NextFileRange and report
 * what the kernel sent with SkipFileBytes, which advances the same done counters.
 */
#include "maintenance/body_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace scanvale {

long BytesBody::Read(char* out, std::size_t capacity) {
  // At the end n is 0, so Read returns 0 without copying.
  const std::size_t n = std::min(capacity, bytes_.size() - offset_);
  std::memcpy(out, bytes_.data() + offset_, n);
  offset_ += n;
  return static_cast<long>(n);
}

struct SegmentedBody::Segment {
  std::string bytes;  // a text piece, or
  int fd = -1;        // a file piece of `size` bytes from its start
  std::uint64_t size = 0;
  std::uint64_t done = 0;

  // Each file segment owns its descriptor, which closes with it.
  ~Segment() {
    if (fd >= 0) ::close(fd);
  }
};

SegmentedBody::SegmentedBody() = default;
SegmentedBody::~SegmentedBody() = default;

void SegmentedBody::AddBytes(std::string bytes) {
  auto segment = std::make_unique<Segment>();
  segment->size = bytes.size();
  segment->bytes = std::move(bytes);
  size_ += segment->size;
  segments_.push_back(std::move(segment));
}

int SegmentedBody::AddFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info{};
  // Only regular files are taken, because the size read here is declared up front and must match
  // what is later read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  auto segment = std::make_unique<Segment>();
  segment->fd = fd;
  segment->size = static_cast<std::uint64_t>(info.st_size);
  size_ += segment->size;
  segments_.push_back(std::move(segment));
  return 0;
}

long SegmentedBody::Read(char* out, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity && current_ < segments_.size()) {
    Segment& s = *segments_[current_];
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity - filled, s.size - s.done));
    // An exhausted or empty segment moves current_ on without writing anything.
    if (want == 0) {
      ++current_;
      continue;
    }
    std::size_t got;
    if (s.fd >= 0) {
      // pread reads at the segment's own offset, so the descriptor's file position is never relied
      // on and bytes already counted through SkipFileBytes are not read again.
      const ssize_t n = ::pread(s.fd, out + filled, want, static_cast<off_t>(s.done));
      if (n < 0 && errno == EINTR) continue;
      // The file shrank or broke under us: hand out what came, fail on the next call.
      if (n <= 0) return filled > 0 ? static_cast<long>(filled) : -1;
      got = static_cast<std::size_t>(n);
    } else {
      std::memcpy(out + filled, s.bytes.data() + s.done, want);
      got = want;
    }
    s.done += got;
    filled += got;
  }
  return static_cast<long>(filled);
}

std::size_t SegmentedBody::CurrentSegment() const {
  std::size_t i = current_;
  while (i < segments_.size() && segments_[i]->done == segments_[i]->size) ++i;
  return i;
}

std::uint64_t SegmentedBody::MemoryAhead() const {
  std::uint64_t ahead = 0;
  for (std::size_t i = CurrentSegment(); i < segments_.size() && segments_[i]->fd < 0; ++i)
    ahead += segments_[i]->size - segments_[i]->done;
  return ahead;
}

int SegmentedBody::NextFileRange(std::uint64_t& offset, std::uint64_t& length) const {
  const std::size_t i = CurrentSegment();
  if (i >= segments_.size() || segments_[i]->fd < 0) return -1;
  offset = segments_[i]->done;
  length = segments_[i]->size - segments_[i]->done;
  return segments_[i]->fd;
}

void SegmentedBody::SkipFileBytes(std::uint64_t count) {
  current_ = CurrentSegment();
  if (current_ >= segments_.size()) return;
  Segment& s = *segments_[current_];
  // The count is clamped to what remains of the file piece.
  s.done += std::min(count, s.size - s.done);
}

}  // namespace scanvale
