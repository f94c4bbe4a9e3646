#include "cli/command_line.h"

#include <algorithm>
#include <iostream>

namespace scanvale::cli {

namespace {

const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  const auto it = std::find_if(specs.begin(), specs.end(),
                               [&](const OptionSpec& s) { return name == s.name; });
  return it == specs.end() ? nullptr : &*it;
}

}  // namespace

std::string ParsedOptions::Last(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> ParsedOptions::All(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> ParsedOptions::WordsOf(const std::vector<OptionSpec>& names) const {
  std::vector<std::string> words;
  for (const auto& [name, value] : order_) {
    const OptionSpec* spec = FindSpec(names, name);
    if (!spec) continue;
    words.push_back(name);
    if (spec->takesValue) words.push_back(value);
  }
  return words;
}

void ParsedOptions::Add(const std::string& name, const std::string& value) {
  values_[name].push_back(value);
  order_.emplace_back(name, value);
}

bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                  ParsedOptions& out, std::string& error) {
  out = ParsedOptions{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i] == "-h" ? "--help" : args[i];
    std::string value;
    bool inlineValue = false;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name.rfind("--", 0) != 0) {
      error = "unexpected word '" + args[i] + "'";
      return false;
    }
    const OptionSpec* spec = FindSpec(specs, name);
    if (!spec) {
      error = "unknown option '" + name + "'";
      return false;
    }
    if (!spec->takesValue && inlineValue) {
      error = "option " + name + " takes no value";
      return false;
    }
    if (spec->takesValue && !inlineValue) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    out.Add(name, value);
  }
  return true;
}

std::vector<OptionSpec> CommonOptionSpecs() {
  return {{"--help", false}, {"--version", false}, {"--format", true}};
}

std::vector<OptionSpec> Join(std::vector<OptionSpec> a, const std::vector<OptionSpec>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int UsageError(const std::string& command, const std::string& error) {
  std::cerr << "scanvale-cli " << command << ": " << error << "\n"
            << "Try 'scanvale-cli " << command << " --help'.\n";
  return kExitUsage;
}

}  // namespace scanvale::cli
