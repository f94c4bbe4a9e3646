#pragma once
// Runs the scanvale-cli of this build as a user would from a shell, for lab tests of its
// commands: standard output and standard error apart, the exit status, standard input from a
// text (never the test's terminal, so no command waits for an answer), and a settings folder
// of its own unless the test names one.
//
//   const CliRun r = RunScanvaleCli("version --devices " + list + " --format json",
//                                   "SCANVALE_PASSWORD=8629");
//   EXPECT_EQ(r.status, 0) << r.err;

#include <string>

namespace scanvale::testing {

struct CliRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  double seconds = 0;  // from the start to the exit
};

// `env`: "NAME=value ..." placed before the command (shell words). `stdinText`: what standard
// input holds. `appdata`: the settings folder's parent; empty: a fresh empty folder.
CliRun RunScanvaleCli(const std::string& args, const std::string& env = "",
                      const std::string& stdinText = "", const std::string& appdata = "");

// A file with `content` in a fresh temporary folder; the folder lives until the process ends.
std::string WriteTempFile(const std::string& name, const std::string& content);

// A fresh empty folder below /tmp, removed when the process ends.
std::string MakeTempFolder();

}  // namespace scanvale::testing
