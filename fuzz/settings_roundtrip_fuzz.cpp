// The settings file written and read back: whatever the user's choices and remembered texts,
// what the writer puts in the file reads back as exactly what survives a restart, and no
// entry's value spills into the next. The input is cut into the state's texts and numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace {

using namespace scanvale;

// Takes the next text up to a 0xff byte (which the texts themselves never hold).
std::string NextText(std::string_view& input) {
  const std::size_t end = input.find('\xff');
  std::string text(input.substr(0, end));
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return text;
}

int NextNumber(std::string_view& input) {
  if (input.empty()) return 0;
  const int n = static_cast<signed char>(input.front());
  input.remove_prefix(1);
  return n;
}

bool OneWord(const std::string& text) {
  return !text.empty() && text.find_first_of(" \t\n\r\v\f") == std::string::npos;
}

// What a restart keeps of `saved`, as the reader leaves a state that started as `before`.
tSettingsState Survives(const tSettingsState& saved, tSettingsState state) {
  state.broadcast = saved.broadcast;
  state.relayFirstEntrySelected = false;
  const std::string relay = OneWord(saved.relayText) ? saved.relayText : "NULL";
  state.relayText = relay == "Protocol" ? "<Customized>" : relay;
  state.protocolText = "TCP";
  state.projectText = "ALL";
  state.upnpSearch = false;
  state.sortColumn = saved.sortColumn >= 0 && saved.sortColumn <= 7 ? saved.sortColumn : 0;
  state.rememberMe = saved.rememberMe;
  state.rememberID = saved.rememberMe && OneWord(saved.rememberID) ? saved.rememberID : "";
  // The password is text: it ends at its first NUL.
  state.rememberPW = saved.rememberMe ? saved.rememberPW.substr(0, saved.rememberPW.find('\0'))
                                      : "";
  state.language = saved.language > 0 && saved.language < 3 ? saved.language : 0;
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tSettingsState saved;
  const int flags = NextNumber(input);
  saved.broadcast = flags & 1;
  saved.relayFirstEntrySelected = flags & 2;
  saved.upnpSearch = flags & 4;
  saved.rememberMe = flags & 8;
  saved.sortColumn = NextNumber(input);
  saved.language = NextNumber(input);
  saved.relayText = NextText(input);
  saved.protocolText = NextText(input);
  saved.projectText = NextText(input);
  saved.rememberID = NextText(input);
  saved.rememberPW = NextText(input);

  tSettingsState before;
  before.rememberID = "before";
  before.rememberPW = "before";
  before.sortColumn = 5;
  tSettingsState read = before;
  const tSettingsReadEffects effects = ReadSettingsText(FormatSettings(saved), read);
  if (!(read == Survives(saved, before))) __builtin_trap();
  if (!effects.languageRead || !effects.searchMethodRead) __builtin_trap();
  return 0;
}
