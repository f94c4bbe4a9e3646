/*
 * Reads a site plan written as CSV into SitePlanRows. CsvReader splits the text into records
 * tagged with their starting line. The first record must be a header naming known columns, which
 * fixes the meaning of each cell position. Every later record is read through those columns, and
 * address, MAC, mode and duplicate-MAC faults are collected across all rows. Any fault empties the
 * plan, so callers get either every row or none, plus every message found.
 */
#include "netconfig/site_plan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

#include "netconfig/address_rules.h"

namespace scanvale {

namespace {

struct CsvRecord {
  // The line on which the record starts, used in every message about it.
  int line = 0;
  std::vector<std::string> cells;
};

std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

bool AllBlank(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
    return cell.find_first_not_of(" \t") == std::string::npos;
  });
}

// Reads RFC 4180 records; a lone CR ends a line as well. Stops with `error` at a quote that is
// never closed, text after a closing quote, a quote inside an unquoted cell, or too many rows.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  bool Read(std::vector<CsvRecord>& records, std::string& error) {
    while (pos_ < text_.size()) {
      CsvRecord record;
      record.line = line_;
      if (!ReadRecord(record.cells, error)) return false;
      // Spreadsheets write an empty row as a run of commas.
      if (!lastQuoted_ && AllBlank(record.cells)) continue;
      // Checked before the push, so at most kMaxPlanRows + 1 records are kept: the header plus
      // kMaxPlanRows device rows.
      if (records.size() > kMaxPlanRows) {
        error = LineText(record.line) + "the plan has more than " + std::to_string(kMaxPlanRows) +
                " rows";
        return false;
      }
      records.push_back(std::move(record));
    }
    return true;
  }

 private:
  // Callers must ensure pos_ is inside the text.
  bool AtLineEnd() const { return text_[pos_] == '\n' || text_[pos_] == '\r'; }

  void SkipLineEnd() {
    // A CRLF pair counts as one line end; a lone CR or lone LF counts as one too.
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  bool ReadRecord(std::vector<std::string>& cells, std::string& error) {
    // Tells Read whether any cell was quoted, so a row such as `""` is kept rather than skipped as
    // blank.
    lastQuoted_ = false;
    for (;;) {
      std::string cell;
      const bool quoted = QuoteAhead();
      if (quoted ? !ReadQuoted(cell, error) : !ReadPlain(cell, error)) return false;
      lastQuoted_ = lastQuoted_ || quoted;
      cells.push_back(std::move(cell));
      // A comma at the very end yields one more empty cell, so "a," reads as two cells, "a" and
      // "".
      if (pos_ >= text_.size()) return true;
      if (AtLineEnd()) {
        SkipLineEnd();
        return true;
      }
      ++pos_;  // the comma
    }
  }

  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

  // A quoted cell may stand between blanks, as people type "a", "b"; its blanks are skipped.
  bool QuoteAhead() {
    std::size_t ahead = pos_;
    while (ahead < text_.size() && IsBlank(text_[ahead])) ++ahead;
    if (ahead >= text_.size() || text_[ahead] != '"') return false;
    // pos_ moves past the blanks only when a quote follows; otherwise the blanks stay in the plain
    // cell and are trimmed later.
    pos_ = ahead;
    return true;
  }

  bool ReadPlain(std::string& cell, std::string& error) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) {
      if (text_[pos_] == '"') {
        error = LineText(line_) + "a quote inside a cell that does not begin with one";
        return false;
      }
      ++pos_;
    }
    cell.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool ReadQuoted(std::string& cell, std::string& error) {
    const int opened = line_;
    // Skips the opening quote. `opened` keeps the line the cell began on, so an unclosed quote is
    // reported there and not at the end of the text.
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        error = LineText(opened) + "a quoted cell is never closed";
        return false;
      }
      const char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one quote character inside the cell.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          cell.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
      // Line breaks inside the quotes stay in the cell but still advance line_. A CR counts only
      // when no LF follows it, so CRLF counts once, through the LF.
      if (c == '\n' || (c == '\r' && (pos_ >= text_.size() || text_[pos_] != '\n'))) ++line_;
      cell.push_back(c);
    }
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) {
      error = LineText(line_) + "text after the closing quote of a cell";
      return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Lines are numbered from 1.
  int line_ = 1;
  bool lastQuoted_ = false;
};

// Only spaces and tabs are trimmed.
std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A cell quoted in a message, cut so that a stray megabyte cannot fill the terminal.
std::string Quoted(const std::string& cell) {
  constexpr std::size_t kShown = 40;
  // A cell longer than 40 characters is shown as its first 40 followed by "...".
  return "\"" + (cell.size() > kShown ? cell.substr(0, kShown) + "..." : cell) + "\"";
}

enum class PlanColumn { kMac, kMode, kIp, kNetmask, kGateway, kDns };

const std::map<std::string, PlanColumn>& KnownColumns() {
  static const std::map<std::string, PlanColumn> known = {
      {"mac", PlanColumn::kMac},         {"mode", PlanColumn::kMode},
      {"ip", PlanColumn::kIp},           {"netmask", PlanColumn::kNetmask},
      {"gateway", PlanColumn::kGateway}, {"dns", PlanColumn::kDns}};
  return known;
}

bool ReadHeader(const CsvRecord& header, std::vector<PlanColumn>& columns,
                std::vector<std::string>& errors) {
  bool hasMac = false;
  for (const std::string& cell : header.cells) {
    // Names are compared trimmed and lower-cased, so " MAC " names the mac column. A trailing
    // comma gives an empty name, which is reported as an unknown column.
    const std::string name = Lower(Trimmed(cell));
    const auto known = KnownColumns().find(name);
    if (known == KnownColumns().end()) {
      errors.push_back(LineText(header.line) + "unknown column " + Quoted(name) +
                       " (the columns are mac, mode, ip, netmask, gateway and dns)");
      return false;
    }
    // The first unknown or repeated name stops the header, so only one header fault is reported.
    if (std::find(columns.begin(), columns.end(), known->second) != columns.end()) {
      errors.push_back(LineText(header.line) + "the column " + name + " is named twice");
      return false;
    }
    hasMac = hasMac || known->second == PlanColumn::kMac;
    // columns[i] gives the meaning of cell i in every later row.
    columns.push_back(known->second);
  }
  if (!hasMac) errors.push_back(LineText(header.line) + "the header names no mac column");
  return hasMac;
}

// One row's cells into `row`; the faults found go to `errors`.
void ReadRow(const CsvRecord& record, const std::vector<PlanColumn>& columns, SitePlanRow& row,
             std::vector<std::string>& errors) {
  const std::string at = LineText(record.line);
  row.line = record.line;
  // An over-long row gets only this message and keeps nothing but its line number. A shorter row
  // leaves the missing columns at their defaults.
  if (record.cells.size() > columns.size()) {
    errors.push_back(at + std::to_string(record.cells.size()) + " cells, but the header names " +
                     std::to_string(columns.size()) + " columns");
    return;
  }
  bool macGiven = false;
  const auto address = [&](const char* name, std::string value, std::string& into) {
    // An empty address is allowed and means the device keeps its value. A refused value is still
    // stored, but the plan is emptied later anyway.
    if (!value.empty() && !IsAcceptedAddress(value))
      errors.push_back(at + name + " " + Quoted(value) + " is not a usable IPv4 address");
    into = std::move(value);
  };
  for (std::size_t i = 0; i < record.cells.size(); ++i) {
    std::string value = Trimmed(record.cells[i]);
    switch (columns[i]) {
      case PlanColumn::kMac:
        macGiven = true;
        // An empty MAC is reported here; macGiven is already set, so the check after the loop adds
        // no second "no MAC".
        if (value.empty())
          errors.push_back(at + "no MAC");
        else if (!IsMacText(value))
          errors.push_back(at + "mac " + Quoted(value) +
                           " is not a MAC address such as 00:1A:6E:10:00:40");
        row.mac = std::move(value);
        break;
      case PlanColumn::kMode: {
        // Compared in any letter case. An empty cell or "static" leaves row.type as it stands.
        const std::string mode = Lower(value);
        if (mode == "dhcp")
          row.type = NetworkType::kDhcp;
        else if (!mode.empty() && mode != "static")
          errors.push_back(at + "mode " + Quoted(value) + " is neither static nor dhcp");
        break;
      }
      case PlanColumn::kIp: address("ip", std::move(value), row.ip); break;
      case PlanColumn::kNetmask: address("netmask", std::move(value), row.netmask); break;
      case PlanColumn::kGateway: address("gateway", std::move(value), row.gateway); break;
      case PlanColumn::kDns: address("dns", std::move(value), row.dns); break;
    }
  }
  if (!macGiven) errors.push_back(at + "no MAC");
}

}  // namespace

bool IsMacText(std::string_view text) {
  // Exactly 17 characters, with colons at positions 2, 5, 8, 11 and 14 and hex digits of either
  // case elsewhere. "00-1A-6E-10-00-40" is refused.
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool colonPlace = i % 3 == 2;
    if (colonPlace ? text[i] != ':' : !std::isxdigit(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}

bool ParseSitePlan(std::string_view text, SitePlan& plan, std::vector<std::string>& errors) {
  plan.rows.clear();
  errors.clear();
  // The size is checked before the byte-order mark is removed.
  if (text.size() > kMaxPlanBytes) {
    errors.push_back("the plan is larger than " + std::to_string(kMaxPlanBytes) + " bytes");
    return false;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a spreadsheet's UTF-8 mark

  std::vector<CsvRecord> records;
  std::string error;
  if (!CsvReader(text).Read(records, error)) {
    errors.push_back(error);
    return false;
  }
  if (records.empty()) {
    errors.push_back(
        "the plan is empty: it needs a header row such as mac,mode,ip,netmask,gateway,dns");
    return false;
  }
  std::vector<PlanColumn> columns;
  if (!ReadHeader(records.front(), columns, errors)) return false;
  if (records.size() == 1) {
    errors.push_back(LineText(records.front().line) + "the plan names no device");
    return false;
  }

  // Keyed in lower case, so "00:1a:…" and "00:1A:…" count as the same device. Only well-formed
  // MACs are keyed, and the message names the earlier line.
  std::map<std::string, int> planned;  // MAC in lower case -> its line
  for (std::size_t i = 1; i < records.size(); ++i) {
    SitePlanRow row;
    ReadRow(records[i], columns, row, errors);
    if (IsMacText(row.mac)) {
      const auto [earlier, added] = planned.emplace(Lower(row.mac), row.line);
      if (!added)
        errors.push_back(LineText(row.line) + "the MAC " + row.mac + " is planned on line " +
                         std::to_string(earlier->second) + " already");
    }
    // Rows are kept even when faulty, so that faults on later lines are still collected.
    plan.rows.push_back(std::move(row));
  }
  // Any fault empties the plan, so a caller never sees only part of one.
  if (!errors.empty()) plan.rows.clear();
  return errors.empty();
}

bool ReadSitePlanFile(const std::string& path, SitePlan& plan, std::vector<std::string>& errors) {
  errors.clear();
  // Binary mode keeps CR bytes, so the reader sees each line end as written.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back("cannot read the plan " + path);
    return false;
  }
  std::string text;
  char buffer[65536];
  // Reading stops once the text has grown past kMaxPlanBytes. At most one 64 KiB chunk beyond the
  // limit is read, and ParseSitePlan then reports the plan as too large.
  while (text.size() <= kMaxPlanBytes && in.read(buffer, sizeof buffer).gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    errors.push_back("cannot read the plan " + path);
    return false;
  }
  return ParseSitePlan(text, plan, errors);
}

}  // namespace scanvale
