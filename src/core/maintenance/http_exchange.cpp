/*
 * Carries one request and an optional body to a device over TCP and leaves the reply and a link
 * result in the tLinkContext. Exchange::Run connects, sends and receives in that order, then
 * classifies the reply. Any failure or cancel before the reply is stored goes through GiveUp,
 * which empties m_Reply and sets kLinkFailed. SendStream supplies the bytes, from a chunk buffer
 * or by sendfile for file-backed body pieces. The three entry points differ only in LinkVariant,
 * which picks the Rules and which log lines and message boxes appear. The cancel signal is checked
 * around every wait, and its wake fd cuts waits short.
 */
#include "maintenance/http_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "maintenance/http_request.h"
#include "maintenance/locker.h"
#include "maintenance/reply_classifier.h"
#include "protocol/diag_log.h"
#include "protocol/socket.h"

namespace scanvale {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Per-variant limits: connect attempts, the count of quiet ready-waits tolerated, the wall-clock
// bounds of the receive and send phases, and the send chunk size.
struct Rules {
  int protocol;
  int connectAttempts;
  int silentLimit;
  std::chrono::seconds receiveBound;
  std::size_t sendChunk;
  std::chrono::seconds sendBound;
};

// kLink retries the connect kConnectAttempts times, while kApi makes one attempt. kUpload also
// makes one attempt, uses the upload limits and passes protocol 0 to OpenTcpSocket.
Rules RulesFor(LinkVariant variant) {
  switch (variant) {
    case LinkVariant::kLink:
      return {IPPROTO_TCP, kConnectAttempts, kSilentWaitLimit, kReceivePhaseBound, kSendChunk,
              kSendPhaseBound};
    case LinkVariant::kApi:
      return {IPPROTO_TCP, 1, kSilentWaitLimit, kReceivePhaseBound, kSendChunk, kSendPhaseBound};
    case LinkVariant::kUpload:
      break;
  }
  return {0, 1, kUploadSilentWaitLimit, kUploadReceivePhaseBound, kUploadSendChunk,
          kUploadSendPhaseBound};
}

// Never a device: the wildcard address would reach this machine itself.
bool IsDeviceAddress(in_addr address) {
  const std::uint32_t host = ntohl(address.s_addr);
  return host != INADDR_ANY && host != INADDR_BROADCAST && (host >> 28) != 0xe;
}

// Sends the request followed by the body: what is in memory in chunks of at most
// `chunkSize` bytes, a file's piece of the body by sendfile, so that a firmware file goes
// from the page cache to the socket without a copy through the process. The device sees the
// same byte stream either way.
class SendStream {
 public:
  // A null body counts as zero bytes, so the body is never touched: FillFromBody returns early,
  // and the file branch needs bodyDone_ < bodySize_.
  SendStream(std::string_view request, BodySource* body, std::size_t chunkSize)
      : request_(request),
        body_(body),
        bodySize_(body ? body->Size() : 0),
        chunkSize_(chunkSize),
        chunk_(new char[chunkSize]) {}

  std::uint64_t Total() const { return request_.size() + bodySize_; }
  std::uint64_t Sent() const { return sent_; }
  // Sent counts only what Consume was told, so Finished turns true once the request and body bytes
  // have all been acknowledged as sent.
  bool Finished() const { return sent_ >= Total(); }
  // The body could not give the bytes it promised (a file that shrank or broke).
  bool BodyFailed() const { return bodyFailed_; }

  // Makes the next bytes ready to send; -1 when the body fails.
  int Prepare() {
    // A refill happens only once the chunk is fully sent and no file bytes remain. Calling Prepare
    // again before sending is harmless.
    if (offset_ < length_ || fileLeft_ > 0) return 0;
    if (Refill() != 0) bodyFailed_ = true;
    return bodyFailed_ ? -1 : 0;
  }

  // Sends some of the prepared bytes: the count, or -1 with errno (see BodyFailed).
  long SendTo(int socket) {
    if (offset_ < length_) {
      // The head of an upload goes out with the first of the file's bytes.
      const int more = fileFollows_ ? MSG_MORE : 0;
      return ::send(socket, chunk_.get() + offset_, length_ - offset_, MSG_NOSIGNAL | more);
    }
    // A local offset is used so the kernel's advance is ignored; fileOffset_ moves only in
    // Consume, by the count actually reported.
    off_t from = static_cast<off_t>(fileOffset_);
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileLeft_, kMaxSendfileBytes));
    const ssize_t n = ::sendfile(socket, fileFd_, &from, count);
    // Zero bytes from sendfile with bytes still owed means the file is shorter than the body
    // claimed.
    if (n == 0) {  // the file ended before its size
      bodyFailed_ = true;
      errno = EIO;
      return -1;
    }
    // From here on the rest of the body, file bytes included, is copied through the chunk with
    // Read.
    if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file the kernel will not send itself is read through the chunk instead.
      copyFiles_ = true;
      fileLeft_ = 0;
      if (Refill() != 0) {
        bodyFailed_ = true;
        return -1;
      }
      // This recursion goes at most one level. Refill succeeded with copyFiles_ set, so length_ >
      // 0 and the chunk branch is taken.
      return SendTo(socket);
    }
    return n;
  }

  // The bytes count against the chunk while any of it is unsent, and against the file piece
  // otherwise. SkipFileBytes lets the body move past bytes the kernel sent for it.
  void Consume(std::size_t count) {
    sent_ += count;
    if (offset_ < length_) {
      offset_ += count;
      return;
    }
    fileOffset_ += count;
    fileLeft_ -= std::min<std::uint64_t>(count, fileLeft_);
    bodyDone_ += count;
    body_->SkipFileBytes(count);
  }

 private:
  // Larger pieces would only wait longer on the socket; the kernel takes what fits.
  static constexpr std::size_t kMaxSendfileBytes = std::size_t{16} << 20;

  // Order matters: request bytes first, then in-memory body bytes fill the rest of the chunk. Only
  // once the request is fully copied and the body's next bytes are not in memory is a file range
  // asked for.
  int Refill() {
    offset_ = length_ = 0;
    fileFollows_ = false;
    if (requestDone_ < request_.size()) {
      length_ = std::min(chunkSize_, request_.size() - requestDone_);
      std::memcpy(chunk_.get(), request_.data() + requestDone_, length_);
      requestDone_ += length_;
    }
    if (FillFromBody() != 0) return -1;
    if (!copyFiles_ && requestDone_ == request_.size() && bodyDone_ < bodySize_ &&
        body_->MemoryAhead() == 0) {
      fileFd_ = body_->NextFileRange(fileOffset_, fileLeft_);
      // The range is clamped to what the body still owes. A negative descriptor means the body
      // names no file.
      fileLeft_ = fileFd_ < 0 ? 0 : std::min(fileLeft_, bodySize_ - bodyDone_);
      fileFollows_ = fileLeft_ > 0;
      // A body that cannot name the file its bytes come from is read like the rest.
      if (!fileFollows_) {
        copyFiles_ = true;
        if (FillFromBody() != 0) return -1;
      }
    }
    // Nothing to hand out before the end: the body ended early.
    return length_ > 0 || fileFollows_ ? 0 : -1;
  }

  // Fills the rest of the chunk with the body's bytes in memory (all of them, once files are
  // read too).
  int FillFromBody() {
    // bodySize_ - bodyDone_ cannot underflow, since bodyDone_ grows only by bytes Read returned
    // within bodyLeft or bytes Consume counted from a clamped file range.
    const std::uint64_t bodyLeft = bodySize_ - bodyDone_;
    if (length_ >= chunkSize_ || bodyLeft == 0) return 0;
    const std::uint64_t inMemory = copyFiles_ ? bodyLeft : body_->MemoryAhead();
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>({chunkSize_ - length_, bodyLeft, inMemory}));
    if (want == 0) return 0;
    const long got = body_->Read(chunk_.get() + length_, want);
    // A read reporting more than was asked for is treated as a body failure, like a negative
    // count.
    if (got < 0 || static_cast<std::size_t>(got) > want) return -1;
    length_ += static_cast<std::size_t>(got);
    bodyDone_ += static_cast<std::uint64_t>(got);
    return 0;
  }

  std::string_view request_;
  BodySource* body_;
  std::uint64_t bodySize_;
  std::size_t requestDone_ = 0;
  std::uint64_t bodyDone_ = 0;
  std::uint64_t sent_ = 0;
  std::size_t chunkSize_;
  std::unique_ptr<char[]> chunk_;
  std::size_t length_ = 0;
  std::size_t offset_ = 0;
  // The file piece that follows the chunk, sent by the kernel.
  int fileFd_ = -1;
  std::uint64_t fileOffset_ = 0;
  std::uint64_t fileLeft_ = 0;
  bool fileFollows_ = false;
  bool copyFiles_ = false;
  bool bodyFailed_ = false;
};

class Exchange {
 public:
  Exchange(LinkVariant variant, tLinkContext& context, std::string_view ip,
           std::string_view port, std::string_view request, BodySource* body,
           const tUploadProgress& progress)
      : variant_(variant),
        rules_(RulesFor(variant)),
        context_(context),
        ip_(ip),
        portText_(port),
        request_(request),
        body_(body),
        progress_(progress) {}

  // The result is set to failed first, so every early return leaves kLinkFailed even without
  // GiveUp.
  std::int32_t Run() {
    context_.m_LinkResult = kLinkFailed;
    // nothrow turns an allocation failure into a message box and a failed link instead of an
    // exception on the job's thread.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReceiveChunk]);
    if (!buffer) {
      RaiseMessage(context_.m_Prompts, variant_ == LinkVariant::kUpload
                                           ? CouldNotAllocateMessage()
                                           : CouldNotAllocateLiteralMessage());
      return GiveUp();
    }
    Socket socket;
    // Cancel is checked before connecting, so a cancelled job opens no socket.
    if (Cancelled() || Connect(socket) != 0 || Send(socket) != 0) return GiveUp();

    std::string reply;
    bool peerClosed = false;
    Receive(socket, buffer.get(), reply, peerClosed);
    if (Cancelled()) return GiveUp();  // nobody reads it, and no box may show for it
    context_.m_Reply = std::move(reply);
    // An API exchange that got no reply keeps kLinkFailed and is never classified; every other
    // variant is classified even when its reply is empty.
    if (variant_ != LinkVariant::kApi || !context_.m_Reply.empty()) {
      const tClassification verdict =
          ClassifyReply(variant_, context_.m_Command, context_.m_Reply, peerClosed, ip_);
      context_.m_LinkResult = verdict.code;
      if (verdict.invalidFile) RaiseMessage(context_.m_Prompts, InvalidFileMessage());
    }
    ::shutdown(socket.fd(), SHUT_RDWR);
    return context_.m_LinkResult;
  }

 private:
  std::int32_t GiveUp() {
    context_.m_Reply.clear();
    context_.m_LinkResult = kLinkFailed;
    return kLinkFailed;
  }

  bool Cancelled() const { return Raised(context_.m_Cancel); }
  // The wake descriptor is passed to every wait so a raised cancel ends it at once rather than at
  // kReadyWait.
  int Wake() const { return WakeFd(context_.m_Cancel); }

  void LogIp(const char* what) { DiagLog::Printf("Ip[%s] %s", ip_.c_str(), what); }

  // The socket-failure line: the log for the job variants, the diagnostic memo for uploads.
  void LineFor(const char* what) {
    if (variant_ == LinkVariant::kLink)
      LogIp(what);
    else
      DiagLog::Append(what);
  }

  int Connect(Socket& out) {
    in_addr address{};
    if (::inet_pton(AF_INET, ip_.c_str(), &address) != 1 || !IsDeviceAddress(address)) {
      LineFor("INVALID ADDRESS");
      return -1;
    }
    // The connect budget is shared across all attempts, measured from this point.
    const std::uint16_t port = ParsePortNumber();
    const auto start = Clock::now();
    for (int attempt = 1;; ++attempt) {
      Socket socket = OpenTcpSocket(rules_.protocol);
      if (!socket.valid()) {
        LineFor("CREATE SOCKET ERROR");
        return -1;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(
          kConnectBudget - (Clock::now() - start));
      int error = 0;
      // Once the budget is spent, the attempt still gets 1 ms rather than a zero or negative wait.
      if (ConnectWithin(socket, address.s_addr, port, std::max(left, milliseconds(1)), error,
                        Wake()) == 0) {
        out = std::move(socket);
        return 0;
      }
      // Only kLink retries. API and upload connects fail on the first refusal, and a cancel ends
      // retries silently.
      if (variant_ != LinkVariant::kLink || Cancelled()) return -1;
      DiagLog::Printf("Ip[%s:%d] Socket:%d\r\n", ip_.c_str(), port, socket.fd());
      DiagLog::Printf("Ip[%s] CreateLink result = %s", ip_.c_str(), "0");
      DiagLog::Printf("Ip[%s] CreateLink ErrorCode = %ld", ip_.c_str(), static_cast<long>(error));
      // After the last attempt comes a pause of kRefusedPause, cut short by a raised cancel,
      // before failing.
      if (attempt >= rules_.connectAttempts) {
        if (context_.m_Cancel)
          context_.m_Cancel->Pause(kRefusedPause);
        else
          std::this_thread::sleep_for(kRefusedPause);
        return -1;
      }
      // A timeout does not retry, since another attempt would only wait again.
      if (error == ETIMEDOUT || Clock::now() - start > kConnectBudget) {
        DiagLog::Printf("Ip[%s] connect timeout.", ip_.c_str());
        return -1;
      }
    }
  }

  std::uint16_t ParsePortNumber() const { return ParsePortText(portText_); }

  int Send(const Socket& socket) {
    SendStream stream(request_, body_, rules_.sendChunk);
    int silent = 0;
    const auto deadline = Clock::now() + rules_.sendBound;
    // silent counts consecutive quiet waits or would-block sends and resets on every byte sent.
    // The deadline bounds the whole phase regardless.
    while (!stream.Finished()) {
      if (Cancelled()) return -1;
      if (Clock::now() >= deadline) return SendExpired();
      if (stream.Prepare() != 0) {
        LineFor("BODY READ ERROR");
        return -1;
      }
      const WaitResult ready = WaitWritable(socket.fd(), kReadyWait, Wake());
      if (Cancelled()) return -1;
      if (ready == WaitResult::kTimeout) {
        if (++silent >= rules_.silentLimit) return SendExpired();
        continue;
      }
      // When the wait failed, n is -1 with whatever errno the wait left, which usually ends in
      // SEND ERROR.
      const long n = ready == WaitResult::kReady ? stream.SendTo(socket.fd()) : -1;
      if (stream.BodyFailed()) {
        LineFor("BODY READ ERROR");
        return -1;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (++silent >= rules_.silentLimit) return SendExpired();
        continue;
      }
      if (n <= 0) {
        LineFor("SEND ERROR");
        return -1;
      }
      silent = 0;
      // Progress is advanced before Consume, so leftBefore is what remained before this send.
      AdvanceProgress(static_cast<std::uint64_t>(n), stream.Total() - stream.Sent());
      stream.Consume(static_cast<std::size_t>(n));
    }
    return 0;
  }

  int SendExpired() {
    switch (variant_) {
      case LinkVariant::kLink:
        LogIp("Retry failed, upload expired");
        break;
      case LinkVariant::kApi:
        LogIp("Retry failed");
        break;
      case LinkVariant::kUpload:
        RaiseMessage(context_.m_Prompts, UploadExpiredMessage());
        DiagLog::Append("Retry failed");
        break;
    }
    return -1;
  }

  void AdvanceProgress(std::uint64_t sent, std::uint64_t leftBefore) {
    if (variant_ != LinkVariant::kUpload || context_.m_Command != kKindPost ||
        !progress_.advance || leftBefore == 0)
      return;
    // This is integer division. With 1000 bytes left, a send of 400 gives step 0, while a send of
    // all 1000 gives 60. With multi and 3 devices, that becomes 20.
    int step = static_cast<int>(sent / leftBefore) * 60;
    if (progress_.multi && progress_.deviceCount > 0) step /= progress_.deviceCount;
    if (step <= 0) return;
    // The shared locker serialises the callback across concurrent upload threads.
    CLocker::Scope lock(CLocker::Shared());
    progress_.advance(step);
  }

  void Receive(const Socket& socket, char* buffer, std::string& reply, bool& peerClosed) {
    // For an API request naming default_test, the first quiet wait ends the receive as failed
    // instead of waiting up to silentLimit times.
    const bool endAtFirstSilence =
        variant_ == LinkVariant::kApi && request_.find("default_test") != std::string_view::npos;
    const auto deadline = Clock::now() + rules_.receiveBound;
    int silent = 0;
    for (;;) {
      if (Cancelled()) return;
      // At kReplyCap the receive stops early but keeps the link result it has, unlike the deadline
      // case.
      if (reply.size() >= kReplyCap) {
        DiagLog::Printf("Ip[%s] reply cut at %zu bytes", ip_.c_str(), reply.size());
        return;
      }
      if (Clock::now() >= deadline) {
        DiagLog::Printf("Ip[%s] reply still running after %lld s, cut", ip_.c_str(),
                        static_cast<long long>(rules_.receiveBound.count()));
        context_.m_LinkResult = kLinkFailed;
        return;
      }
      const WaitResult ready = WaitReadable(socket.fd(), kReadyWait, Wake());
      if (Cancelled()) return;
      if (ready == WaitResult::kReady) {
        silent = 0;
        // One byte is kept free in the buffer.
        const long n = ::recv(socket.fd(), buffer, kReceiveChunk - 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        // Both an orderly close (0) and a hard error count as the peer closing, which
        // ClassifyReply sees.
        if (n <= 0) {
          peerClosed = true;
          return;
        }
        std::string_view piece(buffer, static_cast<std::size_t>(n));
        piece = piece.substr(0, piece.find('\0'));  // the reply is read as text
        // The append is clipped so the reply never exceeds kReplyCap.
        reply.append(piece.substr(0, kReplyCap - reply.size()));
        continue;
      }
      // Upload and non-upload variants raise different messages. Only the non-upload ones set
      // kLinkFailed here, and Run's classification may still replace it.
      if (ready == WaitResult::kFailed) {
        if (variant_ == LinkVariant::kUpload) {
          RaiseMessage(context_.m_Prompts, UploadFailedMessage());
        } else {
          RaiseMessage(context_.m_Prompts, UploadFailedLiteralMessage());
          context_.m_LinkResult = kLinkFailed;
        }
        return;
      }
      ++silent;
      if (endAtFirstSilence) {
        context_.m_LinkResult = kLinkFailed;
        return;
      }
      if (silent >= rules_.silentLimit) {
        context_.m_LinkResult = kLinkFailed;
        if (variant_ == LinkVariant::kApi) LogIp("upload expired");
        if (variant_ == LinkVariant::kUpload)
          RaiseMessage(context_.m_Prompts, UploadExpiredMessage());
        return;
      }
    }
  }

  LinkVariant variant_;
  Rules rules_;
  tLinkContext& context_;
  std::string ip_;
  std::string portText_;
  std::string_view request_;
  BodySource* body_;
  const tUploadProgress& progress_;
};

// The Exchange is a temporary that lives only for this call, so its references to context and
// progress need outlive only the call.
std::int32_t Run(LinkVariant variant, tLinkContext& context, std::string_view ip,
                 std::string_view port, std::string_view request, BodySource* body,
                 const tUploadProgress& progress) {
  return Exchange(variant, context, ip, port, request, body, progress).Run();
}

}  // namespace

// The extra bytes go out as an in-memory body after the request.
std::int32_t CreateLink(tLinkContext& context, std::string_view ip, std::string_view port,
                        std::string_view request, std::string_view extra) {
  BytesBody body(extra);
  return Run(LinkVariant::kLink, context, ip, port, request, &body, {});
}

std::int32_t CreateLinkAPI(tLinkContext& context, std::string_view ip, std::string_view port,
                           std::string_view request, std::string_view extra) {
  BytesBody body(extra);
  return Run(LinkVariant::kApi, context, ip, port, request, &body, {});
}

// The caller's body stays the caller's, and it may be null.
std::int32_t CreateUploadLink(tLinkContext& context, std::string_view ip, std::string_view port,
                              std::string_view request, BodySource* body,
                              const tUploadProgress& progress) {
  return Run(LinkVariant::kUpload, context, ip, port, request, body, progress);
}

}  // namespace scanvale
