/*
 * Answers the information options before any window exists: the arguments are scanned in order,
 * and the first --version, --help or -h prints its text to stdout and ends the program with status
 * 0, or 1 when stdout cannot be flushed; otherwise nothing is returned.
 */
#include "command_line.h"

#include <cstdio>
#include <string_view>

#include "support/program_version.h"

namespace scanvale {

namespace {

constexpr const char* kUsage =
    "usage: scanvale [--version | --help]\n"
    "\n"
    "Opens the Scanvale window: finds the network video devices on the local network, lists\n"
    "them, changes their network settings and drives their web interfaces for maintenance.\n"
    "\n"
    "  --version  print the version and exit\n"
    "  --help     this text\n"
    "\n"
    "Qt's own options (such as -platform) are accepted too. See scanvale(1).\n";

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, char** argv) {
  // The first option met wins: "--help --version" prints only the usage.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::fputs(VersionLine("scanvale").c_str(), stdout);
      // The status comes from the flush, so a write error on stdout exits with 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  return std::nullopt;
}

}  // namespace scanvale
