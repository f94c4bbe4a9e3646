/*
 * Works out the user ID and password for device commands by trying the password sources in a fixed
 * order and recording in `source` which one supplied it. A password from a file or the environment
 * is cut to its first line and to 1024 characters. The remembered sign-in comes from the settings
 * folder's setting.xml, and the prompt turns off terminal echo while reading. The only failure is
 * an unreadable --password-file or an explicitly empty --user; every other missing source falls
 * through to the default password.
 */
#include "cli/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "settings/remembered_credentials.h"
#include "settings/settings_file.h"
#include "support/user_file.h"

namespace scanvale::cli {

namespace {

// A cap on file reads, and a cap on any password taken from a file, the environment or the prompt.
constexpr std::size_t kMaxCredentialFile = 64 * 1024;
constexpr std::size_t kMaxPassword = 1024;

// The text is cut at the first newline, a trailing '\r' is dropped, and the rest is capped.
// "secret\r\nmore" gives "secret", and text with no newline is used whole.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(0, kMaxPassword);
}

// The window's remembered sign-in, when "Keep me Signed-In" is on there.
bool RememberedSignIn(tSignInFields& fields) {
  // Without a settings folder there is nothing to read, so this returns false.
  const std::string folder = SettingsFolder();
  if (folder.empty()) return false;
  std::string text;
  const FileRead read = ReadRegularFile(folder + "setting.xml", kMaxCredentialFile, text);
  // kTooLarge is accepted like kRead, so whatever text the read leaves is still parsed.
  if (read != FileRead::kRead && read != FileRead::kTooLarge) return false;
  tSettingsState state;
  ReadSettingsText(text, state);
  // Both "Keep me Signed-In" and a non-empty remembered ID are needed.
  if (!state.rememberMe || state.rememberID.empty()) return false;
  fields = SignInPrefill(state);
  return true;
}

bool PromptWithoutEcho(const std::string& user, std::string& password) {
  // Off a terminal this returns false, so a piped run falls through to the default password
  // instead of reading stdin.
  if (!isatty(STDIN_FILENO)) return false;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  std::cerr << "Password for " << user << ": " << std::flush;
  // TCSAFLUSH also throws away input typed before the prompt appeared.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  // The saved settings are restored whether or not the read succeeded.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // Echo was off, so the Enter key left no newline on the screen.
  std::cerr << "\n";
  password.resize(std::min(password.size(), kMaxPassword));
  // End of input or a read error returns false, which leads to the default password.
  return read;
}

}  // namespace

std::string CredentialUsage() {
  return "  --user ID               the ID to sign in with (default admin)\n"
         "  --password-file FILE    the password is the file's first line; else the\n"
         "                          SCANVALE_PASSWORD variable, the window's remembered sign-in\n"
         "                          (when \"Keep me Signed-In\" is on), a prompt on a terminal,\n"
         "                          or the default 8629\n";
}

std::vector<OptionRule> CredentialOptionRules() {
  return {{"--user", true}, {"--password-file", true}};
}

bool ResolveCredentials(const ParsedOptions& options, Credentials& out, std::string& error) {
  const bool userGiven = options.Has("--user");
  // An explicitly empty --user is an error, while an absent one means the default ID.
  out.user = userGiven ? options.Last("--user") : std::string(kDefaultSignInID);
  if (out.user.empty()) {
    error = "--user wants an ID";
    return false;
  }
  if (options.Has("--password-file")) {
    const std::string path = options.Last("--password-file");
    std::string text;
    // A file over the cap is accepted like the settings file, and only its first line matters.
    if (const FileRead read = ReadRegularFile(path, kMaxCredentialFile, text);
        read != FileRead::kRead && read != FileRead::kTooLarge) {
      error = "--password-file " + FileReadError(path, read);
      return false;
    }
    out.password = FirstLine(text);
    out.source = "file";
    return true;
  }
  // A variable that is set but empty still wins and gives an empty password.
  if (const char* env = std::getenv("SCANVALE_PASSWORD")) {
    out.password = FirstLine(env);
    out.source = "environment";
    return true;
  }
  // The remembered password belongs to the remembered ID: only for that ID.
  if (tSignInFields remembered; RememberedSignIn(remembered) &&
                                (!userGiven || remembered.id == out.user)) {
    // Without --user, the remembered ID replaces the default ID.
    out.user = remembered.id;
    out.password = remembered.password;
    out.source = "settings";
    return true;
  }
  if (PromptWithoutEcho(out.user, out.password)) {
    out.source = "prompt";
    return true;
  }
  // This is reached when every other source came to nothing, so the function still succeeds.
  out.password = kDefaultSignInPW;
  out.source = "default";
  return true;
}

}  // namespace scanvale::cli
