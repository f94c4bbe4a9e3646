/*
 * Runs bounded HTTP GETs for description documents through one libcurl multi handle, moved on only
 * by Poll. Start just queues a heap-held Transfer. Poll moves queued transfers into running_, up
 * to kUpnpDescriptionParallel at once, advances them all once with curl_multi_perform, and
 * collects the finished ones. Each result appears in at most one Poll return: either from
 * StartQueued when the transfer cannot start, or from Collect when libcurl reports it done.
 * KeepDocument and Collect share each transfer's DocumentSink, which points into that transfer's
 * own result.
 */
#include "discovery/upnp_description_fetch.h"

#include <curl/curl.h>

#include <algorithm>

#include "support/curl_global.h"

namespace scanvale {

using Clock = std::chrono::steady_clock;

namespace {

// The write target shared by libcurl's callback and Collect; full lets Collect tell a transfer cut
// off by size from any other write failure.
struct DocumentSink {
  std::string* document = nullptr;
  std::size_t maxBytes = 0;
  bool full = false;  // the document went past maxBytes
};

// Nothing past the limit is kept: the transfer ends at the first byte over it.
size_t KeepDocument(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<DocumentSink*>(user);
  const size_t bytes = size * count;
  // The document never grows past maxBytes, so the subtraction cannot wrap. With maxBytes 10, 8
  // bytes kept and a 3-byte chunk, 3 > 2 sets full and returns 0; libcurl treats a count short of
  // the chunk as a write error and aborts the transfer.
  if (bytes > sink.maxBytes - sink.document->size()) {
    sink.full = true;
    return 0;
  }
  sink.document->append(data, bytes);
  return bytes;
}

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

// Clamped at 0, so a deadline already passed reads as no time left rather than as a negative
// timeout.
long MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<long>(std::max<long long>(left, 0));
}

}  // namespace

// Held through unique_ptr, so its address stays fixed while it moves from queued_ to running_;
// sink.document and the CURLOPT_WRITEDATA pointer rely on that address.
struct UpnpDescriptionFetch::Transfer {
  UpnpDescription result;
  Clock::time_point deadline;
  DocumentSink sink;
  CURL* easy = nullptr;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
  }
};

UpnpDescriptionFetch::UpnpDescriptionFetch(std::size_t maxBytes) : maxBytes_(maxBytes) {
  InitCurlOnce();
  multi_ = curl_multi_init();
}

UpnpDescriptionFetch::~UpnpDescriptionFetch() {
  // Each running handle leaves the multi handle before running_.clear() destroys its Transfer, and
  // with it the easy handle; queued transfers hold no easy handle.
  for (auto& transfer : running_) curl_multi_remove_handle(Multi(multi_), transfer->easy);
  running_.clear();
  if (multi_) curl_multi_cleanup(Multi(multi_));
}

void UpnpDescriptionFetch::Start(std::string key, std::string url, Clock::time_point deadline) {
  auto transfer = std::make_unique<Transfer>();
  transfer->result.key = std::move(key);
  transfer->result.url = std::move(url);
  transfer->deadline = deadline;
  transfer->sink = {&transfer->result.document, maxBytes_, false};
  // Nothing starts here, so a deadline that has already passed is reported by the next Poll.
  queued_.push_back(std::move(transfer));
}

std::vector<UpnpDescription> UpnpDescriptionFetch::Poll() {
  std::vector<UpnpDescription> ended;
  // Queued transfers start before the perform, so a transfer started here progresses in the same
  // call; slots freed by Collect are filled only on the next Poll.
  StartQueued(ended);
  if (!running_.empty()) {
    int stillRunning = 0;
    curl_multi_perform(Multi(multi_), &stillRunning);
    Collect(ended);
  }
  return ended;
}

void UpnpDescriptionFetch::StartQueued(std::vector<UpnpDescription>& ended) {
  while (!queued_.empty() && running_.size() < kUpnpDescriptionParallel) {
    std::unique_ptr<Transfer> transfer = std::move(queued_.front());
    queued_.pop_front();
    const long left = MillisecondsLeft(transfer->deadline);
    // libcurl reads a timeout of 0 as no limit, so a transfer with no time left is never handed to
    // it; it fails here, as it also does when the multi handle could not be made.
    CURL* easy = multi_ && left > 0 ? curl_easy_init() : nullptr;
    if (!easy) {
      transfer->result.error = left > 0 ? "cannot start a transfer" : "no time left to fetch it";
      ended.push_back(std::move(transfer->result));
      continue;
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->result.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // A device serves its own document over plain HTTP; it is not sent anywhere else.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy together with NOPROXY "*" keeps libcurl from taking a proxy from the
    // environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, left);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Lets libcurl refuse a response whose announced length is over the cap; KeepDocument still
    // stops a body that has no announced length or runs past it.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Linux UPnP/1.0 Scanvale/" SCANVALE_VERSION);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepDocument);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->sink);
    // On failure the Transfer is destroyed at the end of this iteration, and its destructor frees
    // the easy handle set above.
    if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK) {
      transfer->result.error = "cannot start a transfer";
      ended.push_back(std::move(transfer->result));
      continue;
    }
    running_.push_back(std::move(transfer));
  }
}

void UpnpDescriptionFetch::Collect(std::vector<UpnpDescription>& ended) {
  int queuedMessages = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queuedMessages)) {
    if (message->msg != CURLMSG_DONE) continue;
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [&](const auto& t) { return t->easy == message->easy_handle; });
    if (it == running_.end()) continue;
    Transfer& transfer = **it;
    const CURLcode code = message->data.result;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    UpnpDescription& result = transfer.result;
    // The size check comes first because a cut made by KeepDocument shows up in code as a write
    // error. Timeouts come next, then other libcurl errors, then the HTTP status, so a complete
    // 404 reads "HTTP status 404".
    if (transfer.sink.full || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = "larger than " + std::to_string(maxBytes_) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result.error = "not complete in time";
    } else if (code != CURLE_OK) {
      result.error = curl_easy_strerror(code);
    } else if (status < 200 || status > 299) {
      result.error = "HTTP status " + std::to_string(status);
    } else {
      result.ok = true;
    }
    // A failed transfer returns no partial document and releases its buffer.
    if (!result.ok) {
      result.document.clear();
      result.document.shrink_to_fit();
    }
    // The handle leaves the multi handle and the result is moved out before erase destroys the
    // Transfer and its easy handle.
    curl_multi_remove_handle(Multi(multi_), transfer.easy);
    ended.push_back(std::move(result));
    running_.erase(it);
  }
}

}  // namespace scanvale
