/*
 * Turns a finished search's report into warning lines and two yes/no judgments on the same report.
 * SearchNotes first adds at most one note for the failure that belongs to the search path, then
 * adds one note for each raised flag. SearchMayBeIncomplete and SearchQueryFailed read the same
 * fields independently of the notes.
 */
#include <string>
#include <vector>

#include "discovery/search_run.h"
#include "protocol/control_package.h"

namespace scanvale {

namespace {

constexpr const char* kMayBeIncomplete = "; the list may be incomplete";

// The refusal is tested first, so a refused redirect is reported as such rather than as a generic
// incomplete load. An HTTP status of 400 or above is reported even for a fully loaded page, and an
// empty string means there is no note.
std::string RelayPageNote(const RelayPageOutcome& page, const std::string& relay) {
  if (page.redirectRefused) return "the relay page " + relay + " was not read: " + page.error;
  if (!page.complete) return "the relay page " + relay + " did not load completely: " + page.error;
  if (page.httpStatus >= 400)
    return "the relay page " + relay + " answered with HTTP status " +
           std::to_string(page.httpStatus) + kMayBeIncomplete;
  if (page.cut)
    return "the relay page " + relay + " was cut at " + std::to_string(kRelayPageMaxBytes) +
           " bytes" + kMayBeIncomplete;
  return {};
}

}  // namespace

std::vector<std::string> SearchNotes(const SearchReport& report, const SearchSettings& settings) {
  std::vector<std::string> notes;
  // An error text "timed out" becomes ": timed out", while an empty text adds nothing.
  const auto reason = [](const std::string& text) { return text.empty() ? "" : ": " + text; };
  switch (report.path) {
    case SearchPath::kOneAdapter:
      if (report.socketFailed)
        notes.push_back("cannot use adapter address " + settings.adapterText + " (port 6667)" +
                        reason(report.socketError));
      break;
    case SearchPath::kTcpRelay:
      if (report.socketFailed)
        notes.push_back("no connection to the relay " + settings.relayAddress +
                        reason(report.socketError));
      break;
    case SearchPath::kHttpRelay:
      if (std::string note = RelayPageNote(report.relayPage, settings.relayAddress); !note.empty())
        notes.push_back(std::move(note));
      break;
    case SearchPath::kAllAdapters:
    case SearchPath::kNone:
      break;
  }
  // Only the TCP relay path names the relay; every other path, including HTTP, says "on any
  // adapter".
  if (report.querySendFailed)
    notes.push_back((report.path == SearchPath::kTcpRelay ? "the query could not be sent to the relay"
                                                          : "the query could not be sent on any adapter") +
                    reason(report.sendError) + "; no device was asked");
  if (report.relayTimedOut)
    notes.push_back("the relay did not close its connection in time; its answer may be incomplete");
  if (report.relayAnswerFull)
    notes.push_back("the relay's answer filled the " + std::to_string(kPackageBufferSize) +
                    "-byte buffer" + kMayBeIncomplete);
  if (report.listenCapped)
    notes.push_back("replies were still arriving when the search stopped listening after " +
                    std::to_string(settings.listenBound.count() / 1000) + " s" + kMayBeIncomplete);
  if (report.bufferFull)
    notes.push_back("the reply store is full (" + std::to_string(kReplyStoreSlots) +
                    " replies); later replies were dropped");
  return notes;
}

// relayTimedOut and bufferFull produce notes but do not make this return true.
bool SearchMayBeIncomplete(const SearchReport& report) {
  return report.listenCapped || report.relayAnswerFull || report.querySendFailed ||
         report.relayPage.httpStatus >= 400 || report.relayPage.cut;
}

bool SearchQueryFailed(const SearchReport& report) {
  if (report.socketFailed) return true;
  // Replies that came anyway (to another program's query, say) are still a list to print.
  if (report.querySendFailed) return report.newDevices == 0;
  // On the HTTP path, failure means a refused redirect or a page that never got a status. An
  // incomplete page that did get a status, such as a 200 cut off by cancellation, still counts as
  // a search that ran.
  const RelayPageOutcome& page = report.relayPage;
  return report.path == SearchPath::kHttpRelay &&
         (page.redirectRefused || (!page.complete && page.httpStatus == 0));
}

}  // namespace scanvale
