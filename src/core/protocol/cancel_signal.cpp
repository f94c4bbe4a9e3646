/*
 * Raising sets a sticky atomic flag, then adds one to a non-blocking eventfd so it stays readable.
 * Waits that poll that descriptor, Pause included, end early, and Pause falls back to plain
 * sleeping without it.
 */
#include "protocol/cancel_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace scanvale {

CancelSignal::CancelSignal() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CancelSignal::Raise() {
  raised_.store(true, std::memory_order_release);
  if (!wake_.valid()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_.fd(), &one, sizeof one);
}

bool CancelSignal::Pause(std::chrono::milliseconds time) const {
  if (Raised()) return false;
  if (wake_.valid())
    WaitReadable(wake_.fd(), time);
  else
    std::this_thread::sleep_for(time);
  return !Raised();
}

}  // namespace scanvale
