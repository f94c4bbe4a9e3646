// Device list benchmark: the search's table, CSV and JSON output of a big site (18,915 rows,
// the size of a relay page that once took 3 s as JSON) and of four times that many rows. The time
// must grow with the rows, not with their square, and the big list must print quickly.
// Opens no socket.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

#include "output/device_list_writers.h"

namespace {

using namespace scanvale;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 18915;
constexpr int kRepeats = 5;
constexpr double kAimSeconds = 0.5;   // the big list in any one format
constexpr int kScale = 4;
constexpr double kAimGrowth = 8;      // time(4n) / time(n): 4 when linear, 16 when quadratic

// Counts what is written and keeps nothing, so the figure is the writer's own.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

DeviceTable Site(int rows) {
  DeviceTable table;
  table.ClearForSearch();
  char ip[16], mac[24], name[32];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(ip, sizeof ip, "10.%d.%d.%d", (i >> 16) & 255, (i >> 8) & 255, i & 255);
    std::snprintf(mac, sizeof mac, "02:5A:00:%02X:%02X:%02X", (i >> 16) & 255, (i >> 8) & 255, i & 255);
    std::snprintf(name, sizeof name, "camera-%05d", i);
    table.AppendUnchecked(MakeRecord({{Field::model, "KC-2130"}, {Field::proj, "IP-Cam"},
                                      {Field::name, name}, {Field::ip, ip},
                                      {Field::trigger_port, "80"}, {Field::netmask, "255.0.0.0"},
                                      {Field::gateway, "10.0.0.254"}, {Field::mac, mac},
                                      {Field::vendor, "Kestrilon"}}));
  }
  return table;
}

// The best of kRepeats runs, in seconds.
double Measure(const DeviceTable& table, OutputFormat format) {
  double best = 1e9;
  for (int k = 0; k < kRepeats; ++k) {
    CountingBuffer sink;
    std::ostream out(&sink);
    const auto start = Clock::now();
    WriteDeviceList(out, format, table);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    if (sink.bytes == 0) return -1;
  }
  return best;
}

}  // namespace

int main() {
  const DeviceTable big = Site(kRows);
  const DeviceTable scaled = Site(kScale * kRows);
  if (big.grid.DeviceRowCount() != kRows) {
    std::printf("device_list_bench: the site was not built; nothing measured\n");
    return 1;
  }
  int status = 0;
  const struct {
    const char* name;
    OutputFormat format;
  } formats[] = {{"table", OutputFormat::kTable}, {"csv", OutputFormat::kCsv}, {"json", OutputFormat::kJson}};
  for (const auto& f : formats) {
    const double n = Measure(big, f.format);
    const double n2 = Measure(scaled, f.format);
    if (n <= 0 || n2 <= 0) {
      std::printf("%-5s  nothing was written; nothing measured\n", f.name);
      status = 1;
      continue;
    }
    const double growth = n2 / n;
    const bool ok = n <= kAimSeconds && growth <= kAimGrowth;
    std::printf("%-5s  %d rows %.3f s, %d rows %.3f s, growth %.2f (aim: <= %.1f s, growth <= %.0f)%s\n",
                f.name, kRows, n, kScale * kRows, n2, growth, kAimSeconds, kAimGrowth, ok ? "" : "  MISSED");
    if (!ok) status = 1;
  }
  return status;
}
