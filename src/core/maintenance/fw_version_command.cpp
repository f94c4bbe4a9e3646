/*
 * Reads the firmware version of every grid row from row 1 on. One job per row asks the device with
 * a param request and may fall back to a list-info request. CollectJobs gathers the outcomes, and
 * WriteFWVerOutcome puts each into the firmware column only if that row still holds the same IP
 * and MAC.
 */
#include "maintenance/fw_version_command.h"

#include <memory>

#include "maintenance/http_request.h"

namespace scanvale {

namespace {

constexpr std::string_view kVersionKey = "root.Properties.Firmware.Version=";
constexpr std::string_view kBlankLine = "\r\n\r\n";

bool Has(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> FWVerFromParamReply(std::string_view reply) {
  const std::size_t root = reply.find("root.");
  if (root != std::string_view::npos) {
    // The text taken is everything past the key's length, counted from "root.", up to the end of
    // the reply. For "...root.Properties.Firmware.Version=9.80\r\n" this gives "9.80\r\n".
    const std::size_t from = root + kVersionKey.size();
    if (from >= reply.size()) return std::string();
    return std::string(reply.substr(from));
  }
  // Only a busy device yields nullopt, which makes A_GetFWVer try the list-info request; any other
  // reply ends with a text.
  if (Has(reply, "503 Service Unavailable")) return std::nullopt;
  if (Has(reply, "nauthorized")) return std::string("Unauthorized");
  return std::string("unknown");
}

std::string FWVerFromListInfoReply(std::string_view reply) {
  // The body is whatever follows the first blank line, and it is used only when the status text
  // says 200 OK.
  const std::size_t blank = reply.find(kBlankLine);
  if (Has(reply, "200 OK") && blank != std::string_view::npos)
    return std::string(reply.substr(blank + kBlankLine.size()));
  if (Has(reply, "nauthorized")) return "Unauthorized";
  return "unknown";
}

void A_GetFWVer(CKestThread_this& job) {
  job.Exchange(job.RequestA(MakeGetLine(kFWVerParamTarget)));
  // A reply containing "root." or "nauthorized", or anything but a 503, ends here.
  if (std::optional<std::string> result = FWVerFromParamReply(job.m_Reply)) {
    job.m_Result = std::move(*result);
    return;
  }
  // An exchange that ended early empties the reply, so this never reads the first answer.
  job.Exchange(job.RequestA(MakeGetLine(kFWVerListInfoTarget)));
  job.m_Result = FWVerFromListInfoReply(job.m_Reply);
}

std::vector<tGridTarget> FWVerTargets(const DeviceGrid& grid) {
  std::vector<tGridTarget> out;
  // Row 0 is never targeted, and the grid row serves as both index and row.
  for (int row = 1; row < grid.RowCount(); ++row)
    out.push_back({row, row, grid.Cell(kColIp, row), grid.Cell(kColPort, row),
                   grid.Cell(kColMac, row), grid.Cell(kColProject, row)});
  return out;
}

void RunGetFWVer(const std::vector<tGridTarget>& targets, const tCommandRun& run) {
  std::vector<std::unique_ptr<CKestThread_this>> jobs;
  jobs.reserve(targets.size());
  for (const tGridTarget& t : targets)
    jobs.push_back(std::make_unique<CKestThread_this>(
        tJobTarget{t.index, t.ip, t.port, t.mac, run.user, run.password}, JobKind::kGetFWVer,
        A_GetFWVer, run.prompts, run.cancel));
  CollectJobs(jobs, *run.dispatcher, run.deliver, run.poll, run.cancel);
}

bool WriteFWVerOutcome(DeviceGrid& grid, const tJobOutcome& outcome) {
  const int row = outcome.row;
  if (row < 1 || row >= grid.RowCount()) return false;
  // A row whose IP or MAC has changed since the run started keeps its cell, so a late result
  // cannot land on another device.
  if (grid.Cell(kColIp, row) != outcome.ip || grid.Cell(kColMac, row) != outcome.mac) return false;
  grid.SetCell(kColFirmware, row, outcome.result);
  return true;
}

}  // namespace scanvale
