/*
 * Parses and checks the words after "search", then turns the accepted options into the run's
 * settings. ParseSearchOptions resets the options to their defaults and reads each option as
 * "--name value" or "--name=value". It checks each value as it goes, then checks the rules that
 * tie options together. ChooseRelayAdapter may then swap the all-adapters mode for the one adapter
 * whose subnet holds a UDP relay, and SettingsFor maps the result onto SearchSettings. Each check
 * that fails returns false with a message in `error`.
 */
#include "discovery/search_command.h"

#include <arpa/inet.h>

#include <algorithm>

namespace scanvale {

namespace {

// A word's index becomes sortColumn, so reordering this list changes which column each word sorts
// by.
constexpr const char* kSortWords[] = {"model", "proj", "name", "ip", "port", "netmask", "mac"};

bool IsDottedAddress(const std::string& text) {
  in_addr a{};
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// The comparison is exact and case-sensitive, so "UDP" is rejected where "udp" is allowed.
bool OneOf(const std::string& value, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

}  // namespace

const char* SearchUsage() {
  return "usage: scanvale-cli search [options]\n"
         "\n"
         "Finds the devices on the local network and prints them, one per line, sorted.\n"
         "\n"
         "  --adapter ADDR|all      send on the adapter with this local address, or on every\n"
         "                          adapter (default all; with a udp relay, the adapter\n"
         "                          whose subnet holds the relay)\n"
         "  --relay HOST            ask the relay HOST instead of broadcasting\n"
         "  --protocol udp|tcp|http how to ask the relay (default udp; needs --relay)\n"
         "  --delay short|middle|long\n"
         "                          how long to wait for answers (default middle)\n"
         "  --filter TEXT           project filter: ALL, DVR, NVR/VSS, IP-Cam, VDS,\n"
         "                          Video-Server or any text (default ALL)\n"
         "  --sort model|proj|name|ip|port|netmask|mac\n"
         "                          sort column (default model)\n"
         "  --format table|csv|json output format (default table)\n"
         "  --help                  this text\n"
         "\n"
         "Warnings on standard error say when the list may be incomplete (a relay's answer\n"
         "or page cut short or refused, an HTTP error status, replies still arriving when\n"
         "the search stopped listening).\n"
         "\n"
         "Exit status: 0 when the search ran (with or without devices), 1 when the adapter\n"
         "or the relay could not be used or the query could not be sent, 2 for bad\n"
         "arguments.\n";
}

bool ParseSearchOptions(const std::vector<std::string>& args, SearchCommandOptions& options,
                        std::string& error) {
  // Resetting first means nothing from an earlier call carries over; every field not named in args
  // keeps the struct's default.
  options = SearchCommandOptions{};
  bool protocolGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    // Only a word starting with "--" is split, at its first "=": "--sort=ip" gives name "--sort"
    // and value "ip", while "-h=x" stays whole and is then unknown.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    // Help does not end the loop, so a bad word after --help still fails.
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    static const char* const kWithValue[] = {"--adapter", "--relay", "--protocol", "--delay",
                                             "--filter", "--sort", "--format"};
    // Any other word is an error, including a bare value that follows no option.
    if (std::find(std::begin(kWithValue), std::end(kWithValue), name) == std::end(kWithValue)) {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (!hasValue) {
      // The next word is taken as the value even when it looks like an option, so "--relay --sort"
      // sets the relay to "--sort".
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    // When an option repeats, each occurrence overwrites the earlier one, so the last one wins.
    if (name == "--adapter") {
      if (value == "all") {
        options.allAdapters = true;
        options.adapter.clear();
      } else if (IsDottedAddress(value)) {
        options.allAdapters = false;
        options.adapter = value;
      } else {
        error = "--adapter wants a local IPv4 address or 'all', not '" + value + "'";
        return false;
      }
    } else if (name == "--relay") {
      // A host name still passes here; whether a name is allowed depends on the protocol and is
      // checked after the loop.
      if (value.empty() || value.find_first_of(" \t\r\n/,") != std::string::npos) {
        error = "--relay wants a host address, not '" + value + "'";
        return false;
      }
      options.relay = value;
    } else if (name == "--protocol") {
      if (!OneOf(value, {"udp", "tcp", "http"})) {
        error = "--protocol wants udp, tcp or http, not '" + value + "'";
        return false;
      }
      options.protocol = value;
      protocolGiven = true;
    } else if (name == "--delay") {
      if (!OneOf(value, {"short", "middle", "long"})) {
        error = "--delay wants short, middle or long, not '" + value + "'";
        return false;
      }
      options.delay = value;
    } else if (name == "--filter") {
      if (value.empty()) {
        error = "--filter wants a text";
        return false;
      }
      options.filter = value;
    } else if (name == "--sort") {
      const auto it = std::find_if(std::begin(kSortWords), std::end(kSortWords),
                                   [&](const char* w) { return value == w; });
      if (it == std::end(kSortWords)) {
        error = "--sort wants model, proj, name, ip, port, netmask or mac, not '" + value + "'";
        return false;
      }
      options.sortColumn = static_cast<int>(it - std::begin(kSortWords));
    } else if (name == "--format") {
      if (!ParseOutputFormat(value, options.format)) {
        error = "--format wants table, csv or json, not '" + value + "'";
        return false;
      }
    }
  }
  // With help asked for, the cross-option checks are skipped.
  if (options.help) return true;
  // protocolGiven is needed because protocol defaults to "udp", so the value alone cannot show
  // that --protocol was typed.
  if (protocolGiven && options.relay.empty()) {
    error = "--protocol needs --relay";
    return false;
  }
  // A datagram or stream relay is addressed by its dotted address; a name would silently turn
  // into a broadcast.
  if (!options.relay.empty() && options.protocol != "http" && !IsDottedAddress(options.relay)) {
    error = "--relay wants an IPv4 address with --protocol " + options.protocol + ", not '" +
            options.relay + "'";
    return false;
  }
  return true;
}

bool ChooseRelayAdapter(SearchCommandOptions& options, const std::vector<AdapterFacts>& adapters,
                        std::string& error) {
  // Only a UDP relay in all-adapters mode needs an adapter chosen; a TCP or HTTP relay, or a named
  // adapter, passes through unchanged.
  if (options.relay.empty() || options.protocol != "udp" || !options.allAdapters) return true;
  // An empty result means that no adapter's subnet holds the relay.
  const std::string adapter = AdapterAddressHolding(adapters, options.relay);
  if (adapter.empty()) {
    error = "no adapter's subnet holds the relay " + options.relay +
            "; name the adapter to send from with --adapter ADDR";
    return false;
  }
  options.allAdapters = false;
  options.adapter = adapter;
  return true;
}

SearchSettings SettingsFor(const SearchCommandOptions& options, const NetCardTable& netCards,
                           const SearchTexts& texts) {
  SearchSettings s;
  s.netCards = netCards;
  s.ipRelay = !options.relay.empty();
  s.relayAddress = options.relay;
  // "tcp" maps to "TCP" and "http" to "HttpCmd"; any other value maps to "UDP".
  s.relayProtocol = options.protocol == "tcp" ? "TCP" : options.protocol == "http" ? "HttpCmd" : "UDP";
  if (options.allAdapters) {
    // m_NetCardNum is used as the index one past the listed adapters.
    s.adapterItemIndex = netCards.m_NetCardNum;  // the all-adapters item is the last
    s.adapterText = texts.allNetCard;
  } else {
    s.adapterItemIndex = -1;  // a typed address
    s.adapterText = options.adapter;
  }
  // Any delay other than "short" or "long" maps to the middle caption.
  s.delayCaption = options.delay == "short"  ? texts.shortText
                   : options.delay == "long" ? texts.longText
                                             : texts.middleText;
  s.upnpSearch = false;
  return s;
}

}  // namespace scanvale
