// The firmware version cut out of a device's replies, by both rules: the text after the first
// "root." less the 33 characters of the version key, and the listing interface's body after
// its first blank line. Either is a piece of the reply or one of the fixed words, and once cut
// to the job's limit it reaches a terminal only escaped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/fw_version_command.h"
#include "maintenance/kest_jobs.h"
#include "output/text_escape.h"

namespace {

using namespace scanvale;

bool IsFixedWord(const std::string& text) { return text == "Unauthorized" || text == "unknown"; }

void CheckPrintable(std::string result) {
  if (result.size() > kJobResultLimit) result.resize(kJobResultLimit);
  for (unsigned char c : TerminalText(result))
    if (c < 0x20 || c == 0x7f) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> param = FWVerFromParamReply(reply);
  const std::size_t root = reply.find("root.");
  if (root != std::string_view::npos) {
    const std::size_t from = root + 33;
    const std::string expected = from >= reply.size() ? std::string() : std::string(reply.substr(from));
    if (!param || *param != expected) __builtin_trap();
  } else if (param && !IsFixedWord(*param)) {
    __builtin_trap();
  }
  if (param) CheckPrintable(*param);

  const std::string listed = FWVerFromListInfoReply(reply);
  const std::size_t blank = reply.find("\r\n\r\n");
  if (!IsFixedWord(listed) && (blank == std::string_view::npos || reply.substr(blank + 4) != listed))
    __builtin_trap();
  CheckPrintable(listed);
  return 0;
}
