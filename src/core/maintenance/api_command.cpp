/*
 * Checks, numbers and sends the batch dialog's typed API command. CheckApiCommand runs first on
 * the cleaned text. RunSendAPICmd then parses the start number once, builds each row's command
 * with ApiCommandForRow and hands one CKestThread_api per target, each running A_SendAPI, to
 * CollectJobs. RowNumber is the rule both sides use, so the limits checked are the numbers later
 * sent.
 */
#include "maintenance/api_command.h"

#include <limits>
#include <memory>

#include "maintenance/http_request.h"
#include "support/debug_output.h"

namespace scanvale {

namespace {

// Row numbers are computed in 64 bits but held to the 32-bit signed range, so start plus or minus
// a row count cannot overflow.
constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();

std::size_t CountMarks(std::string_view command) {
  std::size_t count = 0;
  // Each search resumes after the previous mark, so matches never overlap: "%d%d" counts 2 and
  // "%%d" counts 1.
  for (std::size_t at = command.find(kApiNumberMark); at != std::string_view::npos;
       at = command.find(kApiNumberMark, at + kApiNumberMark.size()))
    ++count;
  return count;
}

bool AllDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The number a row's "%d" becomes.
std::int64_t RowNumber(ApiNumbering mode, std::int64_t start, int row) {
  // Row 1 always gets the start number; e.g. start 10, row 3 gives 12 rising and 8 falling.
  switch (mode) {
    case ApiNumbering::kIncrement: return start + row - 1;
    case ApiNumbering::kDecrement: return start - row + 1;
    case ApiNumbering::kNoChange: break;
  }
  return start;
}

}  // namespace

ApiNumbering ApiNumberingOf(int comboIndex) {
  switch (comboIndex) {
    case 1: return ApiNumbering::kIncrement;
    case 2: return ApiNumbering::kDecrement;
    default: return ApiNumbering::kNoChange;
  }
}

std::string CleanApiCommand(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  for (const char c : typed)
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  return out;
}

std::int64_t ApiStartNumber(std::string_view numberText) {
  std::int64_t value = 0;
  for (const char c : numberText) {
    // Parsing stops at the first non-digit, so "12a" gives 12.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Returning once the ceiling is passed stops later digits from overflowing; "99999999999"
    // gives 2147483648, which CheckApiCommand refuses.
    if (value > kLargestNumber) return kLargestNumber + 1;  // too large either way
  }
  return value;
}

std::optional<Msg> CheckApiCommand(std::string_view command, std::string_view numberText,
                                   ApiNumbering mode, int devices) {
  if (command.empty()) return Msg::CommandCannotBeNull;
  const std::size_t marks = CountMarks(command);
  if (marks > 1) return Msg::OnlyOnePercentD;
  // Without a mark the number box is never consulted, even when it is empty.
  if (marks == 0) return std::nullopt;
  if (numberText.empty()) return Msg::InsertNumberForPercentD;
  // Needed because ApiStartNumber alone would accept a leading number followed by other text.
  if (!AllDigits(numberText)) return Msg::InsertNumberForPercentD;
  const std::int64_t start = ApiStartNumber(numberText);
  if (start > kLargestNumber) return Msg::InsertNumberForPercentD;
  // Only the last row is checked, since the numbers move one way and it holds the extreme; with no
  // devices row 1 stands in. E.g. start 5, 10 devices, falling gives -4 and is refused.
  const int last = devices > 0 ? devices : 1;
  if (mode == ApiNumbering::kDecrement && RowNumber(mode, start, last) < 0)
    return Msg::NumberTooSmall;
  if (mode == ApiNumbering::kIncrement && RowNumber(mode, start, last) > kLargestNumber)
    return Msg::InsertNumberForPercentD;
  return std::nullopt;
}

std::string ApiCommandForRow(std::string_view command, ApiNumbering mode, std::int64_t start,
                             int row) {
  // Only the first mark is replaced; CheckApiCommand has already refused more than one.
  const std::size_t at = command.find(kApiNumberMark);
  if (at == std::string_view::npos) return std::string(command);
  std::string out(command.substr(0, at));
  out += std::to_string(RowNumber(mode, start, row));
  out += command.substr(at + kApiNumberMark.size());
  return out;
}

bool WantsFactoryDefaultNotice(std::string_view command) {
  return command.find("cgi-bin/kesttest/default_test.cgi") != std::string_view::npos ||
         command.find("cgi-bin/admin/factorydefault.cgi") != std::string_view::npos;
}

void A_SendAPI(CKestThread_api& job) {
  DebugOutput("IP:%s, In A_SendAPI\r\n", job.m_IP.c_str());
  const std::string request = job.RequestB("GET /" + job.m_Command + " HTTP/1.1");
  DebugOutput("00, In A_SendAPI\r\n");
  const std::int32_t code = job.Exchange(request);
  DebugOutput("11, In A_SendAPI\r\n");
  // The checks run in this order, so a reply holding both "OK" and "nauthorized" counts as sent;
  // "nauthorized" matches either case of the first letter.
  if (job.ReplyHas("OK"))
    job.m_Result = "Send API Cmd OK";
  else if (job.ReplyHas("nauthorized"))
    job.m_Result = "Unauthorized";
  else if (job.m_Reply.empty() && job.m_Command.find("default_test") != std::string::npos)
    job.m_Result = "Send API Cmd OK";  // the device resets at once and says nothing
  else
    job.m_Result = "unknown";
  DebugOutput("IP:%s, In A_SendAPI\r\n", job.m_IP.c_str());
  DebugOutput("CreateLink result:%d, In A_SendAPI\r\n", code);
  DebugOutput("REPLY:%s, In A_SendAPI\r\n", job.m_Result.c_str());
}

void RunSendAPICmd(const std::vector<tGridTarget>& targets, const tApiCommand& api,
                   const tCommandRun& run) {
  const std::int64_t start = ApiStartNumber(api.numberText);
  std::vector<std::unique_ptr<CKestThread_api>> jobs;
  jobs.reserve(targets.size());
  for (const tGridTarget& t : targets) {
    // The stop flag is read before each job is created, so rows after it get no job at all.
    if (run.stopStarting && run.stopStarting->load()) break;
    jobs.push_back(std::make_unique<CKestThread_api>(
        tJobTarget{t.index, t.ip, t.port, {}, run.user, run.password},
        ApiCommandForRow(api.command, api.mode, start, t.index), A_SendAPI, run.prompts,
        run.cancel));
  }
  CollectJobs(jobs, *run.dispatcher, run.deliver, run.poll, run.cancel);
}

}  // namespace scanvale
