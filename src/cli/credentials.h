#pragma once
// CREDENTIALS: --user ID (default "admin") and the password from the first of: the first line
// of --password-file, SCANVALE_PASSWORD, the window's remembered credentials when "Keep me
// Signed-In" is on, a prompt without echo when stdin is a terminal, the default "8629".
// There is deliberately no password option: other users can read a command line.

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace scanvale::cli {

std::vector<OptionRule> CredentialOptionRules();  // --user --password-file
// Their --help lines, without a heading.
std::string CredentialUsage();

struct Credentials {
  std::string user;
  std::string password;
  std::string source;  // "file", "environment", "settings", "prompt" or "default"
};

// False with `error` when --password-file cannot be read.
bool ResolveCredentials(const ParsedOptions& options, Credentials& out, std::string& error);

}  // namespace scanvale::cli
