// The thread id of a recorder's Digest login reply ("ID=[...]"), which goes into the next
// request line: whatever the reply, an id is either refused or short, free of blanks and
// control bytes, and exactly what stood after the first mark.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "maintenance/digest_auth.h"
#include "maintenance/http_request.h"
#include "maintenance/restart_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scanvale;
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  std::string id;
  if (!ThreadIdOf(reply, id)) {
    if (!id.empty()) __builtin_trap();  // a refusal leaves the id alone
    return 0;
  }
  if (id.empty() || id.size() > kDigestValueLimit) __builtin_trap();
  for (unsigned char c : id)
    if (c <= ' ' || c == 0x7f) __builtin_trap();
  const std::size_t mark = reply.find("ID=[");
  if (mark == std::string_view::npos || reply.substr(mark + 4, id.size() + 1) != id + "]")
    __builtin_trap();
  // The request line it goes into stays one line.
  const std::string line = MakeGetLine("/auth/config.set?REBOOT&THREAD_ID=" + id);
  if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  return 0;
}
