/*
 * Connects a search run's UPnP hooks to an engine: the start hook begins the engine's search for
 * the window, and the finish hook starts its result thread.
 */
#include "discovery/discovery_hooks.h"

namespace scanvale {

void InstallUpnpHooks(SearchHooks& hooks, CPortForwardEngine& engine, Dispatcher& dispatcher,
                      UpnpResultWindow& window) {
  hooks.upnpStart = [&engine, &window] { engine.SearchDevices(&window); };
  hooks.upnpFinish = [&engine, &dispatcher, &window] {
    engine.StartResultThread(dispatcher, window);
  };
}

}  // namespace scanvale
