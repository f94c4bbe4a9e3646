/*
 * Runs the three socket-level search paths (TCP relay, every adapter, one adapter) against a
 * SearchContext and decodes what they receive into its device table. Each path records its outcome
 * in c.report, checks c.cancelled, and watches c.wakeFd next to its sockets so that Cancel ends a
 * wait early; a cancelled path returns without decoding. Received text is kept first and decoded
 * only after listening ends: the TCP answer as one buffer, all-adapters datagrams in a bounded
 * RecvTexts, one-adapter replies in two fixed-slot ReplyStores, one per pass. Each decoder cuts
 * its text at the first NUL, Base64-decodes it, runs InvertBytes and adds what ParserPlainPkg
 * returns to report.newDevices.
 */
#include "discovery/search_paths.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protocol/base64.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"
#include "protocol/udp_sockets.h"

namespace scanvale {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Time left until the deadline, clamped at zero once it has passed, so it can be used directly as
// a wait bound.
milliseconds Left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? milliseconds(0) : left;
}

// Polls without waiting; a negative descriptor (no eventfd) never counts as set.
bool WakeSet(int wakeFd) { return wakeFd >= 0 && WaitReadable(wakeFd, milliseconds(0)) == WaitResult::kReady; }

// Sleeps `time` unless the run is cancelled first. False when cancelled.
bool Pause(const SearchContext& c, milliseconds time) {
  // Without a wake descriptor the sleep always runs its full length, and cancellation is noticed
  // only afterwards.
  if (c.wakeFd < 0) {
    std::this_thread::sleep_for(time);
    return !c.cancelled;
  }
  // The wait ends early when Cancel writes to the wake descriptor; its result is ignored because
  // the flag alone decides.
  WaitReadable(c.wakeFd, time);
  return !c.cancelled;
}

in_addr_t InetAddr(std::string_view text) {
  // inet_addr needs a NUL-terminated string, so the text is copied into a zeroed 64-byte buffer;
  // 64 characters or more leave no room for the terminator and yield INADDR_NONE.
  if (text.size() >= 64) return INADDR_NONE;
  char copy[64] = {};
  std::memcpy(copy, text.data(), text.size());
  return inet_addr(copy);
}

// Non-blocking connect, at most `bound`. 0 on success, else the errno of the failure
// (ETIMEDOUT when the bound ran out, ECANCELED when the run was cancelled).
int ConnectBounded(const Socket& s, in_addr_t address, int port, milliseconds bound, int wakeFd) {
  // Non-blocking, so connect returns at once with EINPROGRESS and the wait below can be bounded
  // and cancelled.
  const int flags = fcntl(s.fd(), F_GETFL, 0);
  if (flags < 0 || fcntl(s.fd(), F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  dest.sin_port = htons(static_cast<std::uint16_t>(port));
  dest.sin_addr.s_addr = address;
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&dest), sizeof dest) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  const auto deadline = Clock::now() + bound;
  while (Clock::now() < deadline) {
    if (WakeSet(wakeFd)) return ECANCELED;
    // Slices of at most 100 ms keep the wake check frequent; a slice without writability loops
    // until the deadline.
    if (WaitWritable(s.fd(), std::min(Left(deadline), milliseconds(100))) != WaitResult::kReady)
      continue;
    int error = 0;
    socklen_t len = sizeof error;
    // Writability only says the attempt ended; SO_ERROR holds its outcome, 0 for a made
    // connection.
    if (getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
    return error;
  }
  return ETIMEDOUT;
}

std::string_view UpToNul(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

// Sends the whole query before the deadline. False with the system's reason otherwise.
bool SendWhole(const Socket& s, std::string_view text, Clock::time_point deadline,
               std::string& error) {
  if (WaitWritable(s.fd(), Left(deadline)) != WaitResult::kReady) {
    error = "the relay took no data";
    return false;
  }
  // One send call: a short write is reported as a failure, not continued.
  const ssize_t sent = ::send(s.fd(), text.data(), text.size(), MSG_NOSIGNAL);
  if (sent == static_cast<ssize_t>(text.size())) return true;
  error = sent < 0 ? LastErrorText() : "the query went out only in part";
  return false;
}

// After the answer buffer has filled: true when the relay closes its connection within
// `wait` without sending more, i.e. nothing of its answer was left out.
bool ClosesNow(const Socket& s, milliseconds wait) {
  if (WaitReadable(s.fd(), wait) != WaitResult::kReady) return false;
  char next;
  // Peeks so nothing is consumed; 0 means an orderly close, while a waiting byte or an error count
  // as not closed.
  return ::recv(s.fd(), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Keeps a received datagram for decoding unless the all-adapters store has reached its bounds.
class RecvTexts {
 public:
  bool Add(std::string_view text) {
    // A datagram that would push the byte total past kMaxRecvBytes is dropped even while the count
    // is below kMaxRecvTexts.
    if (texts_.size() >= kMaxRecvTexts || bytes_ + text.size() > kMaxRecvBytes) return false;
    bytes_ += text.size();
    texts_.emplace_back(text);
    return true;
  }
  const std::vector<std::string>& All() const { return texts_; }
  void Clear() {
    texts_.clear();
    bytes_ = 0;
  }

 private:
  std::vector<std::string> texts_;
  std::size_t bytes_ = 0;
};

}  // namespace

// ---- decoding ----------------------------------------------------------------------------

int DecodeStoredReply(std::string_view slot, DeviceTable& table) {
  // Zero-filled, so bytes past the decoded length read as zero; at most 511 characters are decoded
  // into 512 bytes.
  unsigned char area[kReplySlotSize] = {};
  const int n = Base64Decode(area, sizeof area, UpToNul(slot), kReplyDecodeLimit);
  InvertBytes(area, static_cast<std::size_t>(n));
  // The parser always gets kReplyDecodeLimit bytes, whatever was decoded; zeros fill the rest.
  return ParserPlainPkg(area, kReplyDecodeLimit, table);
}

int DecodeDatagramFirstPackage(std::string_view text, DeviceTable& table) {
  // Room for everything the text can decode to and a zero after it, as in a cleared
  // package buffer; no datagram decodes to more than that buffer holds.
  const std::string_view base64 = UpToNul(text);
  // L Base64 characters decode to at most L/4*3 bytes; the extra 4 cover a partial group and the
  // zero. For example, 100 characters give 79 bytes, capped at kPackageBufferSize.
  std::vector<unsigned char> buffer(
      std::min(kPackageBufferSize, base64.size() / 4 * 3 + 4), 0);
  // Decoding stops one byte short, so the last byte stays zero and bounds strnlen.
  const int n = Base64Decode(buffer.data(), buffer.size() - 1, base64, -1);
  InvertBytes(buffer.data(), static_cast<std::size_t>(n));
  // Only the bytes before the first zero after InvertBytes are parsed: the datagram's first
  // package.
  const std::size_t first = strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return ParserPlainPkg(buffer.data(), first, table);
}

int DecodeRelayAnswer(std::string_view text, DeviceTable& table) {
  std::vector<unsigned char> buffer(kPackageBufferSize, 0);
  const std::string_view answer = UpToNul(text).substr(0, kPackageBufferSize - 1);
  const int n = Base64Decode(buffer.data(), buffer.size(), answer, -1);
  InvertBytes(buffer.data(), static_cast<std::size_t>(n));
  // The parser gets the Base64 character count, not the decoded byte count; the buffer is zero
  // beyond what was decoded.
  return ParserPlainPkg(buffer.data(), answer.size(), table);
}

ReplyStore::ReplyStore()
    : bytes_(static_cast<std::size_t>(kReplyStoreSlots) * kReplySlotSize, 0),
      lengths_(kReplyStoreSlots, 0) {}

bool ReplyStore::Add(std::string_view datagram) {
  if (Full()) return false;
  const std::size_t n = std::min<std::size_t>(datagram.size(), kReplySlotSize);
  // Each datagram takes the next fixed slot, cut to kReplySlotSize; its kept length lets Slot stay
  // inside it.
  std::memcpy(bytes_.data() + static_cast<std::size_t>(count_) * kReplySlotSize, datagram.data(), n);
  lengths_[static_cast<std::size_t>(count_)] = static_cast<int>(n);
  ++count_;
  return true;
}

std::string_view ReplyStore::Slot(int i) const {
  // An index outside the stored range gives an empty view.
  if (i < 0 || i >= count_) return {};
  const char* start = bytes_.data() + static_cast<std::size_t>(i) * kReplySlotSize;
  return UpToNul(std::string_view(start, static_cast<std::size_t>(lengths_[static_cast<std::size_t>(i)])));
}

// ---- TCP relay ---------------------------------------------------------------------------

void RunTcpRelaySearch(SearchContext& c) {
  // Recorded first so the report names the path even when it stops at the socket or connect step.
  c.report.path = SearchPath::kTcpRelay;
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) {
    c.report.socketError = LastErrorText();
    DiagLog::Printf("CREATE SOCKET ERROR");
    c.report.socketFailed = true;
    return;
  }
  if (const int error = ConnectBounded(s, InetAddr(c.settings.relayAddress), kDevicePort,
                                       kTcpRelayConnectBound, c.wakeFd)) {
    // A connect aborted by Cancel leaves no failure in the report.
    if (c.cancelled) return;
    DiagLog::Printf("CONNECT ERROR");
    c.report.socketFailed = true;
    c.report.socketError = ErrorText(error);
    return;
  }
  // The answer bound starts once connected and includes the one-second pause below.
  const auto answerDeadline = Clock::now() + kTcpRelayAnswerBound;
  std::string query;
  if (MakeControlPkg(kFlagRelayQuery, query, nullptr) != 0) {
    c.report.querySendFailed = true;
    c.report.sendError = "the query could not be built";
    return;
  }
  // A failed send is recorded, but reading still goes on, so anything the relay sends regardless
  // is decoded.
  if (!SendWhole(s, query, answerDeadline, c.report.sendError)) {
    DiagLog::Printf("SEND ERROR");
    c.report.querySendFailed = true;
  }
  if (!Pause(c, milliseconds(1000))) return;

  std::string answer;
  answer.reserve(kPackageBufferSize);
  char chunk[4096];
  bool closed = false;
  // Reads until kPackageBufferSize - 1 bytes, the deadline, a close, a failure or a cancel; room
  // keeps each recv within that limit.
  while (answer.size() < kPackageBufferSize - 1) {
    if (c.cancelled) return;
    const milliseconds left = Left(answerDeadline);
    if (left.count() == 0) break;
    std::vector<bool> ready;
    const WaitResult w = WaitAnyReadable({s.fd(), c.wakeFd}, left, ready);
    if (w == WaitResult::kTimeout) break;
    // A failed wait is treated as a close: the answer so far is decoded and no timeout is
    // reported.
    if (w == WaitResult::kFailed) {
      closed = true;
      break;
    }
    if (ready.size() > 1 && ready[1]) return;  // cancelled
    const std::size_t room = std::min(sizeof chunk, kPackageBufferSize - 1 - answer.size());
    const ssize_t n = ::recv(s.fd(), chunk, room, MSG_DONTWAIT);
    // EAGAIN or EINTR retries; 0 (orderly close) or any other error ends the read as closed.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      closed = true;
      break;
    }
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  if (!closed && answer.size() < kPackageBufferSize - 1) c.report.relayTimedOut = true;
  if (!closed && answer.size() >= kPackageBufferSize - 1)
    c.report.relayAnswerFull = !ClosesNow(s, std::min(Left(answerDeadline), milliseconds(200)));
  c.report.newDevices += DecodeRelayAnswer(answer, c.table);
}

// ---- all adapters ------------------------------------------------------------------------

void RunAllAdaptersSearch(SearchContext& c) {
  c.report.path = SearchPath::kAllAdapters;
  const NetCardTable& cards = c.settings.netCards;
  DiagLog::Printf("Multi NetCard[%d]\n", cards.m_NetCardNum);
  const DelayTimes delay = DelayFor(c.settings.delayCaption, c.texts);
  int m_Resent = 0;
  int quietWaits = 0;

  NetCardSockets sockets;
  sockets.Open(cards);
  // Two descriptors per adapter, socket then broadcast listener, so adapter i's flags sit at 2*i
  // and 2*i+1; the wake descriptor is last.
  std::vector<int> fds;
  for (const auto& slot : sockets.m_RecvSockets) {
    fds.push_back(slot.socket.fd());
    fds.push_back(slot.broadcast.socket.fd());
  }
  fds.push_back(c.wakeFd);

  NetCardSockets::SendOutcome sends;
  std::string query;
  if (MakeControlPkg(kFlagQuery, query, nullptr) == 0) sockets.SendToAllNetCards(query, &sends);

  RecvTexts m_RecvTexts;
  std::string datagram;
  auto halfStart = Clock::now();
  for (;;) {
    if (c.cancelled) return;
    std::vector<bool> ready;
    // Each wait is a fresh allWait, so a datagram restarts the timer, but quietWaits is not reset
    // by one.
    WaitResult w = WaitAnyReadable(fds, delay.allWait, ready);
    if (!ready.empty() && ready.back()) return;  // cancelled
    const bool capped = Clock::now() - halfStart >= c.settings.listenBound;
    if (capped) c.report.listenCapped = true;
    if (w != WaitResult::kReady || capped) {
      if (w == WaitResult::kFailed) DiagLog::Printf("WSA_WAIT_FAILED");
      if (w == WaitResult::kTimeout) DiagLog::Printf("WSA_WAIT_TIMEOUT");
      // With the Middle table (1000 ms, 2), the third quiet wait of a half ends it; a capped half
      // skips the allowance.
      if (quietWaits < delay.allQuietWaits && !capped) {
        ++quietWaits;
      } else if (m_Resent == 0) {
        if (MakeControlPkg(kFlagQuery, query, nullptr) == 0)
          sockets.SendToAllNetCards(query, &sends);
        DiagLog::Printf("ReSend");
        m_Resent = 1;
        quietWaits = 0;
        halfStart = Clock::now();
        continue;
      } else {
        DiagLog::Printf("Break");
        break;
      }
      // Reached only after counting a quiet wait, so nothing is read.
      if (w != WaitResult::kReady) continue;
    }
    for (std::size_t i = 0; i < sockets.m_RecvSockets.size(); ++i) {
      const NetCardRecvSocket& slot = sockets.m_RecvSockets[i];
      const auto keep = [&](std::string_view text) {
        // A datagram refused by RecvTexts is dropped and not counted in recvBefore or recvAfter.
        if (!m_RecvTexts.Add(UpToNul(text))) return;
        (m_Resent ? c.report.recvAfter : c.report.recvBefore)++;
      };
      if (ready[2 * i] && ReceiveDatagram(slot.socket, datagram) > 0) keep(datagram);
      if (ready[2 * i + 1] && ReceiveBroadcastReply(slot.broadcast, datagram) == 1 &&
          !datagram.empty())
        keep(datagram);
    }
  }

  if (sends.sent == 0) {
    c.report.querySendFailed = true;
    // Reason in order: no adapters, the last send errno, else a query that could not be built.
    c.report.sendError = cards.m_NetCardNum == 0 ? "no adapter has an IPv4 address"
                         : sends.lastError    ? ErrorText(sends.lastError)
                                              : "the query could not be built";
  }
  DiagLog::Printf("UDP_recvCount 1[%d] 2[%d]", c.report.recvBefore, c.report.recvAfter);
  for (const auto& text : m_RecvTexts.All()) {
    if (c.cancelled) return;
    c.report.newDevices += DecodeDatagramFirstPackage(text, c.table);
  }
  DiagLog::Printf("RecvData[%d]", static_cast<int>(m_RecvTexts.All().size()));
  m_RecvTexts.Clear();
  sockets.Close();
}

// ---- one adapter -------------------------------------------------------------------------

void RunOneAdapterSearch(SearchContext& c) {
  c.report.path = SearchPath::kOneAdapter;
  DiagLog::Printf("One NetCard\n");
  Socket bound;
  sockaddr_in local{};
  if (DM_CreateUDPBroadcastSocket(kReplyPort, bound, local, c.settings.adapterText) != 0) {
    c.report.socketError = LastErrorText();
    DiagLog::Printf("DM_CreateUDPBroadcastSocket(%d) failed!\n", kDevicePort);
    c.report.socketFailed = true;
    return;
  }
  BroadcastListener listener;
  CreateBroadcastListener(listener, c.settings.adapterText, kReplyPort);
  // Index 0 is the bound socket, 1 the broadcast listener, 2 the wake descriptor.
  const std::vector<int> fds = {bound.fd(), listener.socket.fd(), c.wakeFd};

  const UdpTarget target{c.settings.ipRelay, c.settings.relayAddress};
  const int flag = c.settings.ipRelay ? kFlagRelayQuery : kFlagQuery;
  ReplyStore stores[2];
  int* counters[2] = {&c.report.recvBefore, &c.report.recvAfter};
  bool full = false;
  bool anySent = false;
  std::string datagram;

  for (int pass = 0; pass < 2; ++pass) {
    const DelayTimes delay = DelayFor(c.settings.delayCaption, c.texts);
    std::string query;
    // A failed build or send only records the reason; the pass still listens, and querySendFailed
    // is set only when neither pass sent.
    if (MakeControlPkg(flag, query, nullptr) != 0)
      c.report.sendError = "the query could not be built";
    else if (DM_SendUDP(kDevicePort, bound, query, target) == 0)
      anySent = true;
    else
      c.report.sendError = LastErrorText();
    // A pass waits oneFirst for its first reply, then oneLater after each; a quiet or failed wait
    // ends it. With Middle, that is 3000 ms, then 1000 ms after the last reply.
    milliseconds wait = delay.oneFirst;
    const auto passStart = Clock::now();
    bool passOver = false;
    while (!passOver) {
      // Checked before every wait, so steady replies cannot keep a pass listening past
      // listenBound.
      if (Clock::now() - passStart >= c.settings.listenBound) {
        c.report.listenCapped = true;
        break;
      }
      std::vector<bool> ready;
      if (WaitAnyReadable(fds, wait, ready) != WaitResult::kReady) break;
      if (ready[2] || c.cancelled) return;
      wait = delay.oneLater;
      const auto store = [&](std::string_view text) {
        if (passOver) return;
        stores[pass].Add(text);
        ++*counters[pass];
        if (stores[pass].Full()) full = true;
        // full stays set across passes, so after pass 0 fills its store, pass 1 ends after its
        // first reply; passOver also stops a second ready socket in the same wait from being kept.
        if (full) passOver = true;
      };
      if (ready[0] && ReceiveDatagram(bound, datagram) > 0) store(datagram);
      if (ready[1] && ReceiveBroadcastReply(listener, datagram) == 1 && !datagram.empty())
        store(datagram);
    }
  }
  c.report.bufferFull = full;
  c.report.querySendFailed = !anySent;
  DiagLog::Printf("UDP_recvCount[%d : %d]", c.report.recvBefore, c.report.recvAfter);
  for (const auto& store : stores)
    for (int i = 0; i < store.Count(); ++i) {
      if (c.cancelled) return;
      c.report.newDevices += DecodeStoredReply(store.Slot(i), c.table);
    }
}

}  // namespace scanvale
