#pragma once
// A header and rows of text, written as an aligned table for a terminal, as RFC 4180 CSV, or
// as a JSON array of objects. Every cell is escaped (text_escape.h), so rows may carry text
// straight from a device. Linear in the size of the rows.
//
//   WriteRows(std::cout, OutputFormat::kCsv, {{"IP", "Result"}, {"ip", "result"}}, rows);

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace scanvale {

enum class OutputFormat { kTable, kCsv, kJson };

// "table", "csv" or "json"; false for anything else.
bool ParseOutputFormat(std::string_view word, OutputFormat& format);

using TextRow = std::vector<std::string>;

// Titles head the table and the CSV; keys name the JSON members. Both as long as a row.
struct OutputColumns {
  TextRow titles;
  TextRow keys;
};

// Columns two blanks apart, the last one unpadded; one line per row, "\n" line ends. A row
// shorter than the header has empty cells at its end, and a longer one is cut to it.
void WriteTextTable(std::ostream& out, const TextRow& titles, const std::vector<TextRow>& rows);

// The header record, then one record per row; CR LF record ends (RFC 4180).
void WriteCsvTable(std::ostream& out, const TextRow& titles, const std::vector<TextRow>& rows);

// "[\n  {...},\n  {...}\n]\n", one object per row with the keys in order; "[]\n" for none.
void WriteJsonObjects(std::ostream& out, const TextRow& keys, const std::vector<TextRow>& rows);

// The same two, a row at a time, for lists too long to hold twice.
class CsvRecordWriter {
 public:
  CsvRecordWriter(std::ostream& out, const TextRow& titles);  // writes the header record
  void Row(const TextRow& row);

 private:
  std::ostream& out_;
  std::size_t columns_;
  std::string line_;
};

class JsonObjectWriter {
 public:
  JsonObjectWriter(std::ostream& out, const TextRow& keys);
  ~JsonObjectWriter();  // closes the array
  JsonObjectWriter(const JsonObjectWriter&) = delete;
  JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;
  void Row(const TextRow& row);

 private:
  std::ostream& out_;
  std::vector<std::string> quotedKeys_;
  std::string object_;
  bool first_ = true;
};

void WriteRows(std::ostream& out, OutputFormat format, const OutputColumns& columns,
               const std::vector<TextRow>& rows);

}  // namespace scanvale
