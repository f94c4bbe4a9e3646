#include "output/device_list_writers.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace scanvale {

namespace {

constexpr std::size_t kFirmwareIndex = kFieldCount;

// The grid's columns 0 to 6 and the record fields they show.
constexpr std::pair<int, Field> kShownColumns[] = {
    {kColModel, Field::model},          {kColProject, Field::proj}, {kColName, Field::name},
    {kColIp, Field::ip},                {kColPort, Field::trigger_port},
    {kColNetmask, Field::netmask},      {kColMac, Field::mac}};

// CSV order: the grid's seven columns first, as before, so existing readers keep working.
constexpr Field kCsvFieldOrder[] = {Field::model,   Field::proj,    Field::name, Field::ip,
                                    Field::trigger_port, Field::netmask, Field::mac,
                                    Field::gateway, Field::dns,     Field::dev,  Field::note,
                                    Field::idpw,    Field::vendor};
constexpr const char* kCsvTitles[] = {"Model", "Project", "Name",  "IP",   "Port",
                                      "Netmask", "MAC",   "Gateway", "DNS", "Dev",
                                      "Note",  "IDPW",    "Vendor"};

std::string IpMacKey(std::string_view ip, std::string_view mac) {
  std::string key(ip);
  key += '\n';
  key += mac;
  return key;
}

// The rows of the grid with their records, one at a time: the record index is built once,
// so every row costs the same however long the list.
class DeviceRowSource {
 public:
  explicit DeviceRowSource(const DeviceTable& table) : table_(table) {
    first_.reserve(table.m_DeviceList.size());
    for (const auto& entry : table.m_DeviceList)
      first_.emplace(IpMacKey(FieldText(entry.ip), FieldText(entry.mac)), &entry);
  }

  int Count() const { return std::max(0, table_.grid.DeviceRowCount()); }

  bool AnyFirmwareText() const {
    for (int r = 1; r <= Count(); ++r)
      if (!table_.grid.Cell(kColFirmware, r).empty()) return true;
    return false;
  }

  // Grid row r: the thirteen fields in record order, then the Firmware text.
  void Fill(int r, TextRow& row) const {
    const GridRow& cells = table_.grid.Row(r);
    row.resize(kFieldCount + 1);
    const auto found = first_.find(IpMacKey(cells[kColIp], cells[kColMac]));
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      if (found != first_.end()) row[f] = GetField(*found->second, static_cast<Field>(f));
      else row[f].clear();
    }
    for (const auto& [column, field] : kShownColumns)
      row[static_cast<std::size_t>(field)] = cells[column];
    row[kFirmwareIndex] = cells[kColFirmware];
  }

 private:
  const DeviceTable& table_;
  std::unordered_map<std::string, const tComUnitInfo*> first_;  // as FindByRow would find
};

// The first `fields` fields in CSV order, then the Firmware text when asked for.
void InCsvOrder(const TextRow& full, std::size_t fields, bool firmware, TextRow& row) {
  row.clear();
  for (std::size_t i = 0; i < fields; ++i)
    row.push_back(full[static_cast<std::size_t>(kCsvFieldOrder[i])]);
  if (firmware) row.push_back(full[kFirmwareIndex]);
}

}  // namespace

std::vector<TextRow> DeviceListRows(const DeviceTable& table) {
  const DeviceRowSource source(table);
  std::vector<TextRow> rows(static_cast<std::size_t>(source.Count()));
  for (int r = 1; r <= source.Count(); ++r) source.Fill(r, rows[static_cast<std::size_t>(r - 1)]);
  return rows;
}

void WriteDeviceList(std::ostream& out, OutputFormat format, const DeviceTable& table) {
  const DeviceRowSource source(table);
  TextRow full, row;
  switch (format) {
    case OutputFormat::kJson: {
      TextRow keys;
      for (std::size_t f = 0; f < kFieldCount; ++f) keys.emplace_back(FieldName(static_cast<Field>(f)));
      keys.emplace_back("firmware");
      JsonObjectWriter json(out, keys);
      for (int r = 1; r <= source.Count(); ++r) {
        source.Fill(r, full);
        json.Row(full);
      }
      break;
    }
    case OutputFormat::kCsv: {
      TextRow titles(std::begin(kCsvTitles), std::end(kCsvTitles));
      titles.emplace_back("Firmware");
      CsvRecordWriter csv(out, titles);
      for (int r = 1; r <= source.Count(); ++r) {
        source.Fill(r, full);
        InCsvOrder(full, kFieldCount, true, row);
        csv.Row(row);
      }
      break;
    }
    case OutputFormat::kTable: {
      // The widths need every row first.
      constexpr std::size_t kGridFields = std::size(kShownColumns);
      const bool firmware = source.AnyFirmwareText();
      TextRow titles(std::begin(kCsvTitles), std::begin(kCsvTitles) + kGridFields);
      if (firmware) titles.emplace_back("Firmware");
      std::vector<TextRow> rows(static_cast<std::size_t>(source.Count()));
      for (int r = 1; r <= source.Count(); ++r) {
        source.Fill(r, full);
        InCsvOrder(full, kGridFields, firmware, rows[static_cast<std::size_t>(r - 1)]);
      }
      WriteTextTable(out, titles, rows);
      break;
    }
  }
}

}  // namespace scanvale
