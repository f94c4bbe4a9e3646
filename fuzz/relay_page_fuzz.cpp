// The relay host's page, as hostile as a host can make it: split into lines, stripped of its
// table markup, read into records and grid rows, and printed by the command line's three
// writers. Whatever the page holds, the output carries no raw control character and has one
// line (table, CSV) or one object (JSON) per grid row.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/relay_page.h"
#include "output/device_list_writers.h"

namespace {

using namespace scanvale;

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// No control byte but the line ends the format itself writes.
void CheckNoRawControls(const std::string& out, bool crlf) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == '\n') continue;
    if (c == '\r' && crlf && i + 1 < out.size() && out[i + 1] == '\n') continue;
    if (c < 0x20 || c == 0x7f) __builtin_trap();
  }
}

std::string Written(OutputFormat format, const DeviceTable& table) {
  std::ostringstream out;
  WriteDeviceList(out, format, table);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = SplitPageLines(page);
  for (const auto& line : lines)
    if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  ApplyNoItemsRule(lines);
  CleanHtml(lines);
  if (std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }))
    __builtin_trap();
  DeviceTable table;
  table.ClearForSearch();
  PhaseItem(lines, table);
  const int rows = table.grid.DeviceRowCount();
  if (rows < 0 || static_cast<std::size_t>(rows) > table.m_DeviceList.size()) __builtin_trap();

  const std::string text = Written(OutputFormat::kTable, table);
  CheckNoRawControls(text, false);
  if (Count(text, "\n") != static_cast<std::size_t>(rows) + 1) __builtin_trap();

  const std::string csv = Written(OutputFormat::kCsv, table);
  CheckNoRawControls(csv, true);
  if (Count(csv, "\r\n") != static_cast<std::size_t>(rows) + 1) __builtin_trap();

  const std::string json = Written(OutputFormat::kJson, table);
  CheckNoRawControls(json, false);
  if (Count(json, "\n  {") != static_cast<std::size_t>(rows) || json.back() != '\n') __builtin_trap();
  return 0;
}
