/*
 * Runs this build's scanvale-cli through popen as one shell command line. Standard input comes
 * from a file written from the given text, standard error goes to a file, and standard output is
 * read from the pipe. Each call works in a fresh mkdtemp folder. Every such folder is recorded in
 * a static list that an atexit handler, registered once on first use, removes when the process
 * ends.
 */
#include "support/cli_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace scanvale::testing {

namespace {

// A function-local static, built on its first call. Calling it before atexit registers the handler
// means the handler runs before the vector is destroyed.
std::vector<std::string>& Folders() {
  static std::vector<std::string> folders;
  return folders;
}

// The error_code overload keeps a folder that is already gone or cannot be removed from throwing
// during exit.
void RemoveFolders() {
  std::error_code ignored;
  for (const std::string& folder : Folders()) std::filesystem::remove_all(folder, ignored);
}

// Reads the file byte for byte. It returns an empty string when the file cannot be opened.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string MakeTempFolder() {
  static std::once_flag cleanup;
  // The list first: it must outlive the handler that reads it at exit.
  std::call_once(cleanup, [] {
    Folders();
    std::atexit(RemoveFolders);
  });
  char path[] = "/tmp/scanvale-cli-test.XXXXXX";
  // mkdtemp fills in the XXXXXX and creates the folder. On failure the result is an empty string
  // and nothing is recorded.
  if (!mkdtemp(path)) return {};
  Folders().emplace_back(path);
  return path;
}

// Each call makes its own folder, so two files with the same name never collide.
std::string WriteTempFile(const std::string& name, const std::string& content) {
  const std::string path = MakeTempFolder() + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

CliRun RunScanvaleCli(const std::string& args, const std::string& env,
                      const std::string& stdinText, const std::string& appdata) {
  const std::string folder = MakeTempFolder();
  const std::string in = folder + "/stdin";
  const std::string err = folder + "/stderr";
  std::ofstream(in, std::ios::binary) << stdinText;
  // APPDATA points the CLI's settings at the run's own folder unless the caller names one, so runs
  // do not share settings.
  const std::string settingsParent = appdata.empty() ? folder : appdata;
  // env -u drops any SCANVALE_PASSWORD inherited from the test process, so only `env` can supply
  // one. The paths are single-quoted; `env` and `args` are pasted in as shell words.
  const std::string command = "env -u SCANVALE_PASSWORD APPDATA='" + settingsParent + "' " + env +
                              " " + SCANVALE_BINARY_DIR + "/src/cli/scanvale-cli " + args +
                              " <'" + in + "' 2>'" + err + "'";
  CliRun run;
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails, the run comes back with status -1 and empty output.
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  // Reads standard output to end of file in 4096-byte chunks.
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    run.out.append(buffer.data(), n);
  // pclose waits for the shell to end and returns its wait status.
  const int status = pclose(pipe);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An exit by signal, or any other abnormal end, gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, so standard error is complete.
  run.err = ReadWhole(err);
  return run;
}

}  // namespace scanvale::testing
