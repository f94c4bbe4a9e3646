#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "discovery/relay_page.h"
#include "protocol/diag_log.h"
#include "support/curl_global.h"

namespace scanvale {

namespace {

constexpr int kMaxRedirects = 20;

struct PageSink {
  std::string body;
  std::size_t maxBytes = kRelayPageMaxBytes;
  bool full = false;
};

// Which hop of the redirect chain is being fetched; later hops may not reach the workstation.
struct HopGuard {
  int hop = 0;
  bool refused = false;
};

curl_socket_t OpenGuardedSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* guard = static_cast<HopGuard*>(user);
  if (guard->hop > 0 && IsWorkstationOnlyAddress(&address->addr, address->addrlen)) {
    guard->refused = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool IsWorkstationOnlyV4(in_addr_t hostOrder) {
  const in_addr_t top = hostOrder >> 24;
  return top == 127 || top == 0 || (hostOrder >> 16) == 0xA9FE;  // 127/8, 0/8, 169.254/16
}

// Keeps the first maxBytes of the page; beyond that the transfer is ended, since nothing
// after the limit is ever read.
size_t KeepPage(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<PageSink*>(user);
  const size_t bytes = size * count;
  const size_t room = sink->maxBytes - sink->body.size();
  if (bytes > room) {
    sink->body.append(data, room);
    sink->full = true;
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

// A browser sends the query as typed but escapes what may not stand in a URL.
std::string EscapeForUrl(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '"' || c == '<' || c == '>') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool IsWorkstationOnlyAddress(const sockaddr* address, std::size_t length) {
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in v4;
    std::memcpy(&v4, address, sizeof v4);
    return IsWorkstationOnlyV4(ntohl(v4.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    const in6_addr& a = v6.sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LINKLOCAL(&a))
      return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      in_addr_t mapped;
      std::memcpy(&mapped, a.s6_addr + 12, sizeof mapped);
      return IsWorkstationOnlyV4(ntohl(mapped));
    }
    return false;
  }
  return true;  // an address family we cannot judge is not followed
}

int GetRelayPage(std::string_view relay, std::string_view requestPath,
                 std::vector<std::string>& lines, const RelayFetchOptions& options,
                 RelayPageOutcome* outcome) {
  InitCurlOnce();
  RelayPageOutcome result;
  std::string url = "http://" + EscapeForUrl(relay) + EscapeForUrl(requestPath);
  PageSink sink;
  sink.maxBytes = options.maxBytes;
  HopGuard guard;

  CURL* curl = curl_easy_init();
  if (!curl) {
    DiagLog::Append("curl_easy_init failed\n");
    lines.clear();
    result.complete = false;
    result.error = "curl_easy_init failed";
    if (outcome) *outcome = result;
    return -1;
  }
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // Redirects are followed here, hop by hop, so that each hop's address can be judged.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenGuardedSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &guard);
  // The relay is on the local network: a proxy from the environment must not take the
  // request elsewhere.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Scanvale/" SCANVALE_VERSION);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepPage);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (options.cancel) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options.cancel);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  CURLcode code = CURLE_OK;
  for (;; ++guard.hop) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    sink.body.clear();
    sink.full = false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0) result.httpStatus = status;
    const char* next = nullptr;
    if (code != CURLE_OK || status < 300 || status > 399 ||
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next)
      break;
    if (guard.hop >= kMaxRedirects) {
      code = CURLE_TOO_MANY_REDIRECTS;
      break;
    }
    url = next;
  }
  curl_easy_cleanup(curl);

  result.cut = code == CURLE_WRITE_ERROR && sink.full;
  result.complete = code == CURLE_OK || result.cut;
  result.redirectRefused = guard.refused;
  if (!result.complete) {
    result.error = guard.refused ? "redirect to " + url + " refused: a loopback or link-local address"
                                 : curl_easy_strerror(code);
    // A redirect's own text is not the relay's page; a half-loaded page is kept.
    if (guard.refused || code == CURLE_TOO_MANY_REDIRECTS) sink.body.clear();
    DiagLog::Printf("GetRelayPage %s: %s (%zu bytes kept)\n", url.c_str(), result.error.c_str(),
                    sink.body.size());
  }

  // The page is read as text up to its first NUL.
  const std::size_t nul = sink.body.find('\0');
  if (nul != std::string::npos) sink.body.resize(nul);
  lines = SplitPageLines(sink.body);
  ApplyNoItemsRule(lines);
  if (outcome) *outcome = result;
  return result.complete ? 0 : -1;
}

}  // namespace scanvale
