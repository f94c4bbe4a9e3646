#pragma once
// The description documents of UPnP root devices, fetched side by side with libcurl. Each is
// held to kUpnpDescriptionMaxBytes and to a deadline, so a device that serves a document
// without end, or drips one, is dropped instead of growing the program.
//
//   UpnpDescriptionFetch fetch;
//   fetch.Start("uuid:...", "http://198.18.1.50:49152/description.xml", deadline);
//   ... fetch.Poll() now and then (it never blocks); each ended transfer comes back once.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace scanvale {

inline constexpr std::size_t kUpnpDescriptionMaxBytes = 256 * 1024;
// Transfers that run at once; more wait their turn, so a crowd of devices holds at most this
// many documents in memory.
inline constexpr std::size_t kUpnpDescriptionParallel = 32;

struct UpnpDescription {
  std::string key;  // as given to Start
  std::string url;
  bool ok = false;       // the whole document came, with a 2xx status
  std::string document;  // when ok
  std::string error;     // why not, for the log
};

class UpnpDescriptionFetch {
 public:
  explicit UpnpDescriptionFetch(std::size_t maxBytes = kUpnpDescriptionMaxBytes);
  ~UpnpDescriptionFetch();  // ends whatever still runs
  UpnpDescriptionFetch(const UpnpDescriptionFetch&) = delete;
  UpnpDescriptionFetch& operator=(const UpnpDescriptionFetch&) = delete;

  // Queues one document (plain http only, no redirects, no proxy); it ends by `deadline`.
  void Start(std::string key, std::string url, std::chrono::steady_clock::time_point deadline);
  // Moves the transfers on without waiting; returns those that ended since the last call.
  std::vector<UpnpDescription> Poll();
  // Queued or running, not yet returned by Poll.
  std::size_t Pending() const { return queued_.size() + running_.size(); }

 private:
  struct Transfer;
  void StartQueued(std::vector<UpnpDescription>& ended);
  void Collect(std::vector<UpnpDescription>& ended);

  std::size_t maxBytes_;
  void* multi_ = nullptr;  // CURLM*, kept out of this header
  std::deque<std::unique_ptr<Transfer>> queued_;
  std::vector<std::unique_ptr<Transfer>> running_;
};

}  // namespace scanvale
