/*
 * Turns the words of set-network into SetNetworkArgs without touching the network. ParseOptions
 * first checks the words against the joined rule lists. ParseSetNetworkArgs then reads the shared
 * fields and hands over to one of three form readers: --plan first, then --assign, else the
 * one-device form. Each reader records its form and refuses options that clash with it, writing
 * one message into error and returning false, so the first failed check is the one reported.
 * SetNetworkUsage builds the matching --help text from its own sections and the site and
 * credential usage texts.
 */
#include "cli/set_network_args.h"

#include "cli/credentials.h"

namespace scanvale::cli {

namespace {

// The flag marks options that take a value. --mac, --ip, --plan and --assign take one; --all,
// --dhcp, --dry-run and --yes do not.
const std::vector<OptionRule> kOwnRules = {
    {"--mac", true},     {"--all", false},     {"--ip", true},    {"--netmask", true},
    {"--gateway", true}, {"--dns", true},      {"--dhcp", false}, {"--plan", true},
    {"--assign", true},  {"--dry-run", false}, {"--yes", false}};

// The four new-value options. --plan refuses all four, --assign refuses only --ip, and the
// one-device form needs all four unless --dhcp is given, in which case it refuses them.
const char* const kNewValueOptions[] = {"--ip", "--netmask", "--gateway", "--dns"};

// Common, site, credential and own rules are joined into the single list that ParseOptions checks
// every word against.
std::vector<OptionRule> AllRules() {
  return Join(Join(Join(CommonOptionRules(), SiteOptionRules()), CredentialOptionRules()),
              kOwnRules);
}

bool GivenOnce(const ParsedOptions& options, std::string& error) {
  for (const char* name : {"--ip", "--netmask", "--gateway", "--dns", "--plan", "--assign"})
    if (options.All(name).size() > 1) {
      error = std::string(name) + " is given more than once";
      return false;
    }
  return true;
}

// Returns true when the option is absent. Otherwise it sets error to the option name followed by
// `why` and returns false, which lets callers chain refusals with ||.
bool Refuse(const ParsedOptions& options, const char* name, const std::string& why,
            std::string& error) {
  if (!options.Has(name)) return true;
  error = std::string(name) + " " + why;
  return false;
}

// The form is set before any check, so out.form reads kPlan even when this returns false.
bool ReadPlanForm(SetNetworkArgs& out, std::string& error) {
  out.form = SetNetworkForm::kPlan;
  out.planPath = out.options.Last("--plan");
  if (!Refuse(out.options, "--mac", "has no place beside --plan: the plan names its devices",
              error) ||
      !Refuse(out.options, "--dhcp", "has no place beside --plan: the plan gives each mode", error))
    return false;
  for (const char* name : kNewValueOptions)
    if (!Refuse(out.options, name, "has no place beside --plan: the plan gives the new values",
                error))
      return false;
  // error is still empty here, because every refusal above has already returned. An empty plan
  // path is therefore the last thing refused.
  if (out.planPath.empty()) error = "--plan wants a CSV file";
  return error.empty();
}

// --gateway, --netmask and --dns stay allowed here as values shared by every assigned device. Only
// --ip and --dhcp clash with START.
bool ReadAssignForm(SetNetworkArgs& out, std::string& error) {
  out.form = SetNetworkForm::kAssign;
  out.assignStart = out.options.Last("--assign");
  if (!Refuse(out.options, "--ip", "has no place beside --assign: the addresses follow START",
              error) ||
      !Refuse(out.options, "--dhcp", "has no place beside --assign", error))
    return false;
  // Exactly one way of naming devices is allowed: one or more --mac, or --all.
  if (out.macs.empty() && !out.all) {
    error = "--assign needs the devices: --mac MAC (repeatable) or --all";
    return false;
  }
  if (!out.macs.empty() && out.all) {
    error = "--assign takes --mac or --all, not both";
    return false;
  }
  return true;
}

// The fallback form, reached when neither --plan nor --assign was given. It checks the devices
// first, then the new values.
bool ReadOneDeviceForm(SetNetworkArgs& out, std::string& error) {
  out.form = SetNetworkForm::kOneDevice;
  // No --mac at all gives the general "say what to change" message, even when --all was given.
  if (out.macs.empty()) {
    error = "say what to change: --mac MAC with --ip, --netmask, --gateway and --dns or with "
            "--dhcp; --plan FILE.csv; or --assign START with --mac or --all";
    return false;
  }
  // Reached only with at least one --mac, so this catches --all given beside --mac.
  if (out.all) {
    error = "--all needs --plan or --assign; one device is named with --mac";
    return false;
  }
  if (out.macs.size() > 1) {
    error = "--mac is given " + std::to_string(out.macs.size()) +
            " times; one device at a time, or --assign or --plan for many";
    return false;
  }
  // Collects the absent new-value options in order. With only --ip and --dns given, missing ends
  // up as "--netmask, --gateway".
  std::string missing;
  for (const char* name : kNewValueOptions) {
    // With --dhcp, the first new-value option found present is refused and the parse stops there.
    if (out.dhcp && !Refuse(out.options, name, "has no place beside --dhcp", error)) return false;
    if (!out.options.Has(name)) missing += missing.empty() ? name : std::string(", ") + name;
  }
  // With --dhcp, the missing list is ignored, since all four options must be absent anyway.
  if (!out.dhcp && !missing.empty()) {
    error = "the new settings need --ip, --netmask, --gateway and --dns (missing " + missing +
            "), or --dhcp";
    return false;
  }
  return true;
}

}  // namespace

bool ParseSetNetworkArgs(const Words& args, SetNetworkArgs& out, std::string& error) {
  // Resets `out` so that nothing from an earlier parse survives into this one.
  out = SetNetworkArgs{};
  if (!ParseOptions(args, AllRules(), out.options, error)) return false;
  const ParsedOptions& o = out.options;
  out.help = o.Has("--help");
  // --help returns before any other check, so it succeeds beside otherwise clashing options such
  // as --plan with --assign.
  if (out.help) return true;
  if (o.Has("--format") && !ParseOutputFormat(o.Last("--format"), out.format)) {
    error = "--format wants table, csv or json, not '" + o.Last("--format") + "'";
    return false;
  }
  // Repeated value options are refused before the site options are read, and before any field
  // below is filled.
  if (!GivenOnce(o, error) || !ReadSiteOptions(o, out.site, error)) return false;
  out.macs = o.All("--mac");
  out.all = o.Has("--all");
  out.dhcp = o.Has("--dhcp");
  out.ip = o.Last("--ip");
  out.netmask = o.Last("--netmask");
  out.gateway = o.Last("--gateway");
  out.dns = o.Last("--dns");
  out.dryRun = o.Has("--dry-run");
  out.yes = o.Has("--yes");
  Choice named;
  named.macs = out.macs;
  // Only the named MACs go through CheckChoice here; --all is handled by the form readers.
  if (!CheckChoice(named, error)) return false;
  // This clash is checked before either reader runs. Without it, --plan would win silently by the
  // order of the checks below.
  if (o.Has("--plan") && o.Has("--assign")) {
    error = "--plan and --assign are two ways to give the new settings; give one";
    return false;
  }
  // --plan takes precedence over --assign, and the one-device form applies only when neither is
  // given.
  if (o.Has("--plan")) return ReadPlanForm(out, error);
  if (o.Has("--assign")) return ReadAssignForm(out, error);
  return ReadOneDeviceForm(out, error);
}

std::string SetNetworkUsage() {
  // Appended piece by piece: "literal" + std::string makes GCC 12 warn falsely at -O3.
  std::string text =
         "usage: scanvale-cli set-network SITE --mac MAC (--ip A --netmask M --gateway G --dns D | --dhcp)\n"
         "       scanvale-cli set-network SITE --plan FILE.csv\n"
         "       scanvale-cli set-network SITE (--mac MAC... | --all) --assign START\n"
         "                                [--gateway G] [--netmask M] [--dns D]\n"
         "       (each with [--dry-run] [--yes] [credentials] [--format table|csv|json])\n"
         "\n"
         "Changes the network settings of devices found by a search, as the window's Network\n"
         "Setup does: one set-network package per device, one device after the other, each\n"
         "answered with \"Successfully allocated.\", \"Username or password Error.\",\n"
         "\"Command Error.\" or \"Failed to be allocated.\".\n"
         "\n"
         "Every row is checked before anything is sent: the netmask's form, the gateway\n"
         "against the subnet, the new address against the other devices found and against\n"
         "the other rows. When any row fails, nothing is sent and every bad row is named\n"
         "with its reason on standard error.\n"
         "\n"
         "The new settings (--ip, --netmask, --gateway and --dns are always new values here,\n"
         "never a choice of devices):\n"
         "  --mac MAC               the one device to change (one-device form), or a device\n"
         "                          to assign to (repeatable, with --assign)\n"
         "  --ip ADDR               the one device's new address\n"
         "  --netmask MASK          its new netmask; with --assign, every device's\n"
         "  --gateway ADDR          its new gateway; with --assign, every device's\n"
         "  --dns ADDR              its new DNS server; with --assign, every device's\n"
         "  --dhcp                  the one device takes its address from DHCP\n"
         "  --plan FILE.csv         a site plan: a header row naming its columns (mac, and\n"
         "                          any of mode, ip, netmask, gateway, dns; mode is static or\n"
         "                          dhcp, static when empty), then one row per device. An\n"
         "                          empty cell keeps the device's value; a MAC no device has\n"
         "                          is reported \"not found\" and nothing is sent to it\n"
         "  --assign START          serial addresses from START for the devices named with\n"
         "                          --mac (or --all), in the order of the device list (by MAC\n"
         "                          with --sort mac), skipping every address a device has and\n"
         "                          each subnet's network and broadcast addresses\n"
         "  --all                   with --assign: every device of the list (with --plan it\n"
         "                          changes nothing)\n"
         "  --dry-run               print the rows that would be sent, with their new values\n"
         "                          (ip, port, mac, model, name, mode, new_ip, new_netmask,\n"
         "                          new_gateway, new_dns), and send nothing\n"
         "  --yes                   do not ask for confirmation on a terminal\n";
  // The site, credential and output sections follow the form-specific options in this order.
  text += SiteUsage();
  text +=
         "Credentials (they enter the package only for a device that asks for them; every\n"
         "other device gets the digest of an empty ID and password, as from the window):\n";
  text += CredentialUsage();
  text +=
         "Output:\n"
         "  --format table|csv|json one result per device: ip, port, mac, model, name, result\n"
         "                          (default table)\n"
         "  --help                  this text\n"
         "  --version               the program's version\n"
         "\n"
         "Exit status: 0 every device succeeded (a dry run: the checks passed), 3 at least one\n"
         "failed (a named device that was not found counts as failed), 1 the adapter or relay\n"
         "could not be used, 2 bad arguments, or rows that failed their checks.\n";
  return text;
}

}  // namespace scanvale::cli
