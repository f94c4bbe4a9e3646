// The relay page hook lives apart from the UPnP hooks: a program that never searches by UPnP
// (the command line) then links no UPnP code and loads no UPnP libraries at start.

#include <vector>

#include "discovery/discovery_hooks.h"

namespace scanvale {

RelayPageOutcome FetchRelayPageInto(DeviceTable& table, const HttpRelayRequest& request,
                                    const std::atomic<bool>& cancelled) {
  RelayFetchOptions options;
  options.cancel = &cancelled;
  std::vector<std::string> lines;
  RelayPageOutcome outcome;
  GetRelayPage(request.relay, request.requestPath, lines, options, &outcome);
  if (cancelled) return outcome;
  CleanHtml(lines);
  PhaseItem(lines, table);
  return outcome;
}

void InstallRelayPageHook(SearchHooks& hooks) { hooks.httpRelay = FetchRelayPageInto; }

}  // namespace scanvale
