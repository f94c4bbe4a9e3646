/*
 * Builds the per-device result rows of the device commands, prints them and turns them into the
 * exit status. Also handles the terminal side of those commands: progress, notices and the y/N
 * question. ResultRowFor and NotFoundResult make DeviceResult rows, WriteResults prints them to
 * the given stream in the chosen format, and ExitStatusOf reads their ok flags. ProgressLine,
 * Notice and Confirm write only to stderr, so stdout carries the results alone.
 */
#include "cli/results.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "output/text_escape.h"

namespace scanvale::cli {

DeviceResult ResultRowFor(const DeviceTable& table, int row) {
  DeviceResult r;
  r.ip = table.grid.Cell(kColIp, row);
  r.mac = table.grid.Cell(kColMac, row);
  r.model = table.grid.Cell(kColModel, row);
  r.name = table.grid.Cell(kColName, row);
  const tComUnitInfo* record = table.FindByRow(row);
  // When the table finds a record for the row, the port is taken from its trigger_port. Otherwise
  // it comes from the grid's Port cell.
  r.port = record ? std::string(FieldText(record->trigger_port)) : table.grid.Cell(kColPort, row);
  return r;
}

DeviceResult NotFoundResult(const std::string& named) {
  DeviceResult r;
  (named.find(':') != std::string::npos || named.find('-') != std::string::npos ? r.mac : r.ip) =
      named;
  r.result = "not found";
  return r;
}

void WriteResults(std::ostream& out, OutputFormat format, const std::vector<DeviceResult>& rows) {
  static const OutputColumns kColumns{{"IP", "Port", "MAC", "Model", "Name", "Result"},
                                      {"ip", "port", "mac", "model", "name", "result"}};
  std::vector<TextRow> text;
  text.reserve(rows.size());
  for (const DeviceResult& r : rows)
    text.push_back({r.ip, r.port, r.mac, r.model, r.name, r.result});
  WriteRows(out, format, kColumns, text);
  out.flush();
}

int ExitStatusOf(const std::vector<DeviceResult>& rows) {
  for (const DeviceResult& r : rows)
    if (!r.ok) return kExitSomeFailed;
  return kExitOk;
}

// The line is drawn only when stderr is a terminal. The constructor draws "0 of N done" at once.
ProgressLine::ProgressLine(int total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {
  Done(0);
}

ProgressLine::~ProgressLine() {
  // Carriage return plus the ANSI erase-line sequence wipes the progress line, so the next stderr
  // output starts on a clean line.
  if (shown_) std::cerr << "\r\x1b[K" << std::flush;
}

void ProgressLine::Done(int done) {
  if (shown_) std::cerr << "\r" << done << " of " << total_ << " done" << std::flush;
}

void Notice(const std::string& command, const std::string& text) {
  std::cerr << "scanvale-cli " << command << ": " << TerminalText(text) << "\n";
}

bool Confirm(const std::string& question, bool yes) {
  // The question is skipped when --yes was given or stdin is not a terminal. End of input counts
  // as no. Only "y", "Y", "yes" and "Yes" go on, so "YES" or an empty answer stops the command.
  if (yes || isatty(STDIN_FILENO) != 1) return true;
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

}  // namespace scanvale::cli
