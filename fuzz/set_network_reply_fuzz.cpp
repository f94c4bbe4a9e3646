// The words a device answers a set-network package with: any datagram, decoded or not, judged
// against the device it must name. The input's first two lines are that device's address and
// MAC (a device name may be anything a search reply carried), the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "netconfig/set_network_exchange.h"
#include "protocol/control_package.h"

namespace {

std::string_view TakeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

// A refusal is only ever read from a reply that carries its word.
void Judge(std::string_view reply, const scanvale::ReplyMatch& device) {
  using scanvale::SetNetworkOutcome;
  const SetNetworkOutcome verdict = scanvale::ClassifyReply(reply, device);
  if (verdict == SetNetworkOutcome::kCredentialsRefused &&
      reply.find("ErrorIDPW") == std::string_view::npos)
    __builtin_trap();
  if (verdict == SetNetworkOutcome::kCommandRefused &&
      reply.find("ErrorCmd") == std::string_view::npos)
    __builtin_trap();
  if (verdict == SetNetworkOutcome::kFailed) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scanvale;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const ReplyMatch device{std::string(TakeLine(rest)), std::string(TakeLine(rest))};
  Judge(rest, device);
  // The datagram as it arrives: Base64 of the complemented text.
  Judge(DecodeWire(rest), device);
  Judge(rest, ReplyMatch{"198.18.1.23", "00:1A:07:00:00:17"});
  return 0;
}
