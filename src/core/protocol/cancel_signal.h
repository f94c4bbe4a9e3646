#pragma once
// A one-way "give up now" for worker threads that wait on sockets: once raised it stays
// raised, and every wait handed its descriptor (socket.h) ends at once instead of running out
// its bound. The owner raises it when it goes away, so joining its workers takes moments.
//
//   CancelSignal cancel;
//   WaitReadable(fd, 500ms, cancel.fd());   // on a worker
//   if (cancel.Raised()) return;            // tell "woken" from "timed out"
//   cancel.Raise();                          // on the owner, before it joins

#include <atomic>
#include <chrono>

#include "protocol/socket.h"

namespace scanvale {

class CancelSignal {
 public:
  CancelSignal();
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  void Raise();
  bool Raised() const { return raised_.load(std::memory_order_acquire); }
  // Readable once raised; -1 when the platform gave no descriptor (waits then run their bound).
  int fd() const { return wake_.fd(); }
  // Pauses `time` unless raised first (or meanwhile). False when raised.
  bool Pause(std::chrono::milliseconds time) const;

 private:
  std::atomic<bool> raised_{false};
  Socket wake_;
};

// Raised() of a signal that may be absent.
inline bool Raised(const CancelSignal* cancel) { return cancel && cancel->Raised(); }
inline int WakeFd(const CancelSignal* cancel) { return cancel ? cancel->fd() : -1; }

}  // namespace scanvale
