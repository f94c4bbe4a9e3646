#pragma once
// The window's search run, started from a terminal: the same SearchRun over the same adapter
// table, waited for on this thread, its warnings on stderr.

#include <string>

#include "discovery/search_command.h"
#include "discovery/search_run.h"

namespace scanvale::cli {

// Runs the search into `state` (table, grid sorted as the window sorts). Warnings that the
// list may be incomplete go to stderr as "scanvale-cli COMMAND: warning: ...". Returns
// kExitOk, kExitUsage (no adapter's subnet holds a UDP relay) or kExitAdapter (the query
// reached no device: the adapter, the sending or the relay failed; the reason is printed).
int RunCliSearch(const std::string& command, SearchCommandOptions options,
                 SearchWindowState& state);

// The adapter table the search and set-network send on, as the window's selector holds it.
NetCardTable CliNetCards(const SearchTexts& texts);

}  // namespace scanvale::cli
