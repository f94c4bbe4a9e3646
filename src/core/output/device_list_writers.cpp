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

// The first entry for each (ip, mac), as FindByRow would find it.
std::unordered_map<std::string, const tComUnitInfo*> FirstEntries(const DeviceTable& table) {
  std::unordered_map<std::string, const tComUnitInfo*> first;
  first.reserve(table.m_DeviceList.size());
  for (const auto& entry : table.m_DeviceList)
    first.emplace(IpMacKey(FieldText(entry.ip), FieldText(entry.mac)), &entry);
  return first;
}

std::size_t FieldIndex(Field field) { return static_cast<std::size_t>(field); }

// The first `fields` fields in CSV order, then the Firmware text when asked for.
TextRow InCsvOrder(const TextRow& full, std::size_t fields, bool firmware) {
  TextRow row;
  row.reserve(fields + 1);
  for (std::size_t i = 0; i < fields; ++i) row.push_back(full[FieldIndex(kCsvFieldOrder[i])]);
  if (firmware) row.push_back(full[kFirmwareIndex]);
  return row;
}

}  // namespace

std::vector<TextRow> DeviceListRows(const DeviceTable& table) {
  const auto first = FirstEntries(table);
  std::vector<TextRow> rows;
  const int count = std::max(0, table.grid.DeviceRowCount());
  rows.reserve(static_cast<std::size_t>(count));
  for (int r = 1; r <= count; ++r) {
    const GridRow& cells = table.grid.Row(r);
    TextRow row(kFieldCount + 1);
    const auto found = first.find(IpMacKey(cells[kColIp], cells[kColMac]));
    if (found != first.end())
      for (std::size_t f = 0; f < kFieldCount; ++f)
        row[f] = std::string(GetField(*found->second, static_cast<Field>(f)));
    for (const auto& [column, field] : kShownColumns) row[FieldIndex(field)] = cells[column];
    row[kFirmwareIndex] = cells[kColFirmware];
    rows.push_back(std::move(row));
  }
  return rows;
}

void WriteDeviceList(std::ostream& out, OutputFormat format, const DeviceTable& table) {
  const std::vector<TextRow> full = DeviceListRows(table);
  OutputColumns columns;
  std::vector<TextRow> rows;
  switch (format) {
    case OutputFormat::kJson:
      for (std::size_t f = 0; f < kFieldCount; ++f)
        columns.keys.emplace_back(FieldName(static_cast<Field>(f)));
      columns.keys.emplace_back("firmware");
      WriteRows(out, format, columns, full);
      return;
    case OutputFormat::kCsv:
      columns.titles.assign(std::begin(kCsvTitles), std::end(kCsvTitles));
      columns.titles.emplace_back("Firmware");
      rows.reserve(full.size());
      for (const auto& f : full) rows.push_back(InCsvOrder(f, kFieldCount, true));
      break;
    case OutputFormat::kTable: {
      constexpr std::size_t kGridFields = std::size(kShownColumns);
      columns.titles.assign(std::begin(kCsvTitles), std::begin(kCsvTitles) + kGridFields);
      const bool firmware = std::any_of(full.begin(), full.end(), [](const TextRow& f) {
        return !f[kFirmwareIndex].empty();
      });
      if (firmware) columns.titles.emplace_back("Firmware");
      rows.reserve(full.size());
      for (const auto& f : full) rows.push_back(InCsvOrder(f, kGridFields, firmware));
      break;
    }
  }
  WriteRows(out, format, columns, rows);
}

}  // namespace scanvale
