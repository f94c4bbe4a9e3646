#pragma once
// What every device command prints: one result per chosen device, in the order of the device
// list, with ip, port, mac, model, name and the exact text the window shows for it; progress
// on a terminal; notices and warnings on stderr; the exit status.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "output/table_writers.h"
#include "protocol/device_table.h"

namespace scanvale::cli {

struct DeviceResult {
  std::string ip, port, mac, model, name;
  std::string result;
  bool ok = false;
};

// The identity columns of grid row `row` (port from the row's record, else its Port cell).
DeviceResult ResultRowFor(const DeviceTable& table, int row);

// A named MAC or address no device has: "not found", a failure.
DeviceResult NotFoundResult(const std::string& named);

// Table, CSV or JSON with the keys ip, port, mac, model, name, result. Device text escaped.
void WriteResults(std::ostream& out, OutputFormat format, const std::vector<DeviceResult>& rows);

// kExitOk when every result is ok, else kExitSomeFailed.
int ExitStatusOf(const std::vector<DeviceResult>& rows);

// "12 of 200 done" on stderr, rewritten in place, only when stderr is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(int total);
  ~ProgressLine();  // ends the line
  void Done(int done);

 private:
  int total_;
  bool shown_;
};

// A notice or warning on stderr: "scanvale-cli COMMAND: text" (text escaped for a terminal).
void Notice(const std::string& command, const std::string& text);

// When stdin is a terminal and `yes` is false: asks "QUESTION [y/N] " on stderr and reads
// the answer. True to go on. Without a terminal, true.
bool Confirm(const std::string& question, bool yes);

}  // namespace scanvale::cli
