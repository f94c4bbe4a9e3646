/*
 * Parses the words after a command's name against a list of OptionRule entries into ParsedOptions,
 * which keeps each option's values grouped by name and also the full list of name and value pairs
 * in the order given. Lookups read the grouped values, while WordsOf walks the ordered pairs to
 * rebuild words for another parser. UsageError gives every parse failure the same two stderr lines
 * and the usage exit status.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <iostream>

namespace scanvale::cli {

namespace {

const OptionRule* FindRule(const std::vector<OptionRule>& rules, const std::string& name) {
  const auto it =
      std::find_if(rules.begin(), rules.end(), [&](const OptionRule& r) { return name == r.name; });
  return it == rules.end() ? nullptr : &*it;
}

}  // namespace

// A name whose value list is empty also yields "", though Add always stores one value.
std::string ParsedOptions::Last(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> ParsedOptions::All(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> ParsedOptions::WordsOf(const std::vector<OptionRule>& names) const {
  std::vector<std::string> words;
  for (const auto& [name, value] : order_) {
    const OptionRule* rule = FindRule(names, name);
    if (!rule) continue;
    words.push_back(name);
    if (rule->takesValue) words.push_back(value);
  }
  return words;
}

void ParsedOptions::Add(const std::string& name, const std::string& value) {
  values_[name].push_back(value);
  order_.emplace_back(name, value);
}

bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                  ParsedOptions& out, std::string& error) {
  // Reset first so values from an earlier parse into the same object cannot remain.
  out = ParsedOptions{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "-h" becomes "--help" before any check, so both spellings match the one rule.
    std::string name = args[i] == "-h" ? "--help" : args[i];
    std::string value;
    bool inlineValue = false;
    // The split is at the first '=' and only for words starting with "--". "--mode=increment"
    // gives "--mode" and "increment", "--x=a=b" keeps "a=b", and "--command=" gives an empty
    // inline value.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name.rfind("--", 0) != 0) {
      error = "unexpected word '" + args[i] + "'";
      return false;
    }
    const OptionRule* rule = FindRule(rules, name);
    if (!rule) {
      error = "unknown option '" + name + "'";
      return false;
    }
    if (!rule->takesValue && inlineValue) {
      error = "option " + name + " takes no value";
      return false;
    }
    // The next word is taken whatever it looks like, so "--command --all" stores "--all" as the
    // command.
    if (rule->takesValue && !inlineValue) {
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

std::vector<OptionRule> CommonOptionRules() {
  return {{"--help", false}, {"--version", false}, {"--format", true}};
}

// `a` is taken by value so the caller's list stays unchanged and the joined copy is returned.
std::vector<OptionRule> Join(std::vector<OptionRule> a, const std::vector<OptionRule>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int UsageError(const std::string& command, const std::string& error) {
  std::cerr << "scanvale-cli " << command << ": " << error << "\n"
            << "Try 'scanvale-cli " << command << " --help'.\n";
  return kExitUsage;
}

}  // namespace scanvale::cli
