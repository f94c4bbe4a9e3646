#pragma once
// The words of one scanvale-cli command: options by name, with their values, in the order
// given. Every command reads its words through this, so "--name value", "--name=value",
// repeated options and unknown options are treated alike everywhere.

#include <map>
#include <string>
#include <vector>

namespace scanvale::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;          // every chosen device succeeded
inline constexpr int kExitAdapter = 1;     // the adapter or relay could not be used
inline constexpr int kExitUsage = 2;       // bad arguments, or a plan that failed its checks
inline constexpr int kExitSomeFailed = 3;  // at least one device failed

struct OptionRule {
  const char* name;  // "--mac"
  bool takesValue;
};

class ParsedOptions {
 public:
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The last value given (options given once are read this way); "" when absent.
  std::string Last(const std::string& name) const;
  // Every value given, in order; empty when absent.
  std::vector<std::string> All(const std::string& name) const;
  // The words as given for the options in `names`, re-joined as "--name" "value" pairs, so
  // that an older parser (the search's) can read its own options.
  std::vector<std::string> WordsOf(const std::vector<OptionRule>& names) const;

  void Add(const std::string& name, const std::string& value);

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::pair<std::string, std::string>> order_;
};

// Reads `args` against `rules`. "-h" stands for "--help". False with `error` for an unknown
// option, a missing value, a value given to a flag, or a word that is no option.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                  ParsedOptions& out, std::string& error);

// The options every command takes: --help, --version, --format.
std::vector<OptionRule> CommonOptionRules();

// Appends the lists.
std::vector<OptionRule> Join(std::vector<OptionRule> a, const std::vector<OptionRule>& b);

// "scanvale-cli NAME: error" and "Try 'scanvale-cli NAME --help'." on stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& error);

}  // namespace scanvale::cli
