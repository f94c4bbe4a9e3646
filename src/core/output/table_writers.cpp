/*
 * Writes a title row and text rows as a terminal table, CSV or JSON, escaping every cell through
 * text_escape. WriteRows picks the writer; the CSV and JSON writers can also take one row at a
 * time, while the table needs all rows first because each column is as wide as its widest escaped
 * cell. CellOf lets any row be shorter than the header.
 */
#include "output/table_writers.h"

#include <algorithm>
#include <ostream>

#include "output/text_escape.h"

namespace scanvale {

namespace {

// A missing cell reads as one static empty string, so the returned reference stays valid after the
// call.
const std::string& CellOf(const TextRow& row, std::size_t column) {
  static const std::string kEmpty;
  return column < row.size() ? row[column] : kEmpty;
}

}  // namespace

// Case-sensitive; on false `format` is left unchanged.
bool ParseOutputFormat(std::string_view word, OutputFormat& format) {
  if (word == "table") format = OutputFormat::kTable;
  else if (word == "csv") format = OutputFormat::kCsv;
  else if (word == "json") format = OutputFormat::kJson;
  else return false;
  return true;
}

void WriteTextTable(std::ostream& out, const TextRow& titles, const std::vector<TextRow>& rows) {
  const std::size_t columns = titles.size();
  // Escaped once: the widths are those of what is printed.
  std::vector<TextRow> safe;
  safe.reserve(rows.size() + 1);
  safe.emplace_back();
  for (const auto& title : titles) safe.back().push_back(TerminalText(title));
  for (const auto& row : rows) {
    safe.emplace_back();
    for (std::size_t c = 0; c < columns; ++c) safe.back().push_back(TerminalText(CellOf(row, c)));
  }
  // Widths include the title row and are measured on the escaped text, so an escaped ESC counts
  // four columns.
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& row : safe)
    for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], TerminalWidth(row[c]));
  std::string line;
  for (const auto& row : safe) {
    line.clear();
    for (std::size_t c = 0; c < columns; ++c) {
      line += row[c];
      // Pads to the column width plus two: a cell of width 2 in a column of width 5 gets 5 blanks.
      if (c + 1 < columns) line.append(widths[c] - TerminalWidth(row[c]) + 2, ' ');
    }
    line += '\n';
    out << line;
  }
}

CsvRecordWriter::CsvRecordWriter(std::ostream& out, const TextRow& titles)
    : out_(out), columns_(titles.size()) {
  Row(titles);
}

void CsvRecordWriter::Row(const TextRow& row) {
  line_.clear();
  for (std::size_t c = 0; c < columns_; ++c) {
    if (c) line_ += ',';
    line_ += CsvField(CellOf(row, c));
  }
  line_ += "\r\n";
  out_ << line_;
}

void WriteCsvTable(std::ostream& out, const TextRow& titles, const std::vector<TextRow>& rows) {
  CsvRecordWriter csv(out, titles);
  for (const auto& row : rows) csv.Row(row);
}

JsonObjectWriter::JsonObjectWriter(std::ostream& out, const TextRow& keys) : out_(out) {
  for (const auto& key : keys) quotedKeys_.push_back(JsonString(key) + ": ");
  out_ << "[";
}

// The array closes only when the writer is destroyed: "]\n" right after "[" if no row was written,
// otherwise a newline before the ']'.
JsonObjectWriter::~JsonObjectWriter() { out_ << (first_ ? "]\n" : "\n]\n"); }

void JsonObjectWriter::Row(const TextRow& row) {
  object_ = first_ ? "\n  {" : ",\n  {";
  first_ = false;
  // The keys set the member count; a shorter row gives empty strings for the rest.
  for (std::size_t c = 0; c < quotedKeys_.size(); ++c) {
    if (c) object_ += ", ";
    object_ += quotedKeys_[c];
    object_ += JsonString(CellOf(row, c));
  }
  object_ += "}";
  out_ << object_;
}

void WriteJsonObjects(std::ostream& out, const TextRow& keys, const std::vector<TextRow>& rows) {
  JsonObjectWriter json(out, keys);
  for (const auto& row : rows) json.Row(row);
}

void WriteRows(std::ostream& out, OutputFormat format, const OutputColumns& columns,
               const std::vector<TextRow>& rows) {
  switch (format) {
    case OutputFormat::kTable:
      WriteTextTable(out, columns.titles, rows);
      break;
    case OutputFormat::kCsv:
      WriteCsvTable(out, columns.titles, rows);
      break;
    case OutputFormat::kJson:
      WriteJsonObjects(out, columns.keys, rows);
      break;
  }
}

}  // namespace scanvale
