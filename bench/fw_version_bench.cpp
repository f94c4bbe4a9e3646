// Firmware version query benchmark, run inside a lab (scripts/bench): "Get FW Ver." over 254
// simulated devices, as the window runs it (one job per row under one coordinator), against
// fetching the same 254 URLs with curl from the same simulator in the same run, two ways: one
// curl process that fetches them all at once (--parallel), as a user would, and 254 curl
// processes at once (best of three each, alternating). Ours should not be slower than the
// 254 curls (their time over ours at least 1.0). Against curl --parallel the coordinator's
// polling counts: it looks at its jobs every 200 ms and pauses after its last look too, so
// ours may take up to two pauses more than the same fetches would, and no more ((curl
// --parallel + 0.4 s) over ours at least 1.0). The same query from a terminal, `scanvale-cli
// version` over the saved list of the 254 devices, has no grid to poll and prints once the
// last job has ended: it stays within 1.2 times one curl --parallel, process start included,
// judged on the median of 21 alternating pairs (single runs of 50 ms swing by half).
// Also printed: the peak thread count and the peak memory of our run.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_lab.h"
#include "maintenance/coordinator.h"
#include "maintenance/fw_version_command.h"
#include "support/dispatcher.h"

namespace {

using namespace scanvale;
using bench::Clock;
using bench::Seconds;

constexpr int kDevices = 254;
constexpr int kRepeats = 3;
constexpr int kCliPairs = 21;

// Devices 0 to 126 on the first segment, the rest on the second: a /24 holds 253 hosts
// beside the lab's own two addresses.
std::string DeviceIp(int i) {
  return i < 127 ? "198.18.1." + std::to_string(10 + i) : "198.18.2." + std::to_string(10 + i - 127);
}
std::string Version(int i) { return "V3.2." + std::to_string(i); }

std::string Site() {
  std::string site = R"({"devices": [)";
  for (int i = 0; i < kDevices; ++i) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:0F:7C:0A:%02X:%02X", i / 256, i % 256);
    if (i) site += ",";
    site += R"({"name": "v)" + std::to_string(i) + R"(", "proj": "IP-Cam", "ip": ")" +
            DeviceIp(i) + R"(", "trigger_port": "80", "mac": ")" + mac + R"(", "link": )" +
            (i < 127 ? "0" : "1") +
            R"(, "credentials": {"id": "admin", "password": "8629"}, "web": {"firmware": ")" +
            Version(i) + R"("}})";
  }
  return site + "]}";
}

struct OurRun {
  double seconds = 0;
  int right = 0;  // rows that show their device's version
  int peakThreads = 0;
};

// Samples the thread count while a run goes on.
class ThreadPeak {
 public:
  ThreadPeak() : sampler_([this] {
      while (!stop_.load()) {
        peak_ = std::max(peak_.load(), bench::ThreadCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }) {}
  ~ThreadPeak() { Stop(); }
  int Stop() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> peak_{0};
  std::thread sampler_;
};

OurRun Ours() {
  DeviceGrid grid;
  grid.SetRowCount(kDevices + 1);
  for (int i = 0; i < kDevices; ++i) {
    grid.SetCell(kColIp, i + 1, DeviceIp(i));
    grid.SetCell(kColPort, i + 1, "80");
  }
  QueueDispatcher window;
  tCommandRun run;
  run.user = "admin";
  run.password = "8629";
  run.dispatcher = &window;
  run.deliver = [&grid](const tJobOutcome& outcome) { WriteFWVerOutcome(grid, outcome); };

  OurRun out;
  ThreadPeak threads;
  const auto start = Clock::now();
  RunGetFWVer(FWVerTargets(grid), run);  // returns when the last job has ended and been seen
  window.RunPending();                    // the window writes the cells
  out.seconds = Seconds(Clock::now() - start);
  out.peakThreads = threads.Stop() - 1;  // less the sampler
  for (int i = 0; i < kDevices; ++i)
    out.right += grid.Cell(kColFirmware, i + 1) == Version(i) + "\r\n";
  return out;
}

struct CurlRun {
  double seconds = 0;
  int right = 0;
};

// The list `scanvale-cli search --format json` would print for the site.
std::string DeviceList() {
  std::string list = "[\n";
  for (int i = 0; i < kDevices; ++i) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:0F:7C:0A:%02X:%02X", i / 256, i % 256);
    list += std::string(i ? ",\n" : "") + "  {\"proj\": \"IP-Cam\", \"ip\": \"" + DeviceIp(i) +
            "\", \"trigger_port\": \"80\", \"mac\": \"" + mac + "\"}";
  }
  return list + "\n]\n";
}

// `scanvale-cli version` over the saved list, as a user runs it; one CSV line per device.
CurlRun CliVersion(const std::string& dir) {
  const std::string list = dir + "/site.json";
  const std::string out = dir + "/cli-out.csv";
  std::ofstream(list) << DeviceList();
  CurlRun run;
  pid_t pid = -1;
  const auto start = Clock::now();
  if (bench::Spawn({"env", "SCANVALE_PASSWORD=8629", "APPDATA=" + dir, SCANVALE_CLI, "version",
                    "--devices", list, "--format", "csv"},
                   pid, out) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  run.seconds = Seconds(Clock::now() - start);
  std::ifstream in(out);
  const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 0; i < kDevices; ++i) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:0F:7C:0A:%02X:%02X", i / 256, i % 256);
    std::string line(1, '\n');  // not "\n" + text: GCC 12 at -O3 warns falsely (-Wrestrict)
    line.append(DeviceIp(i)).append(",80,").append(mac).append(",,,").append(Version(i)).append("\r\n");
    run.right += csv.find(line) != std::string::npos;
  }
  return run;
}

std::string VersionUrl(int i) {
  return "http://" + DeviceIp(i) +
         "/cgi-bin/admin/param.cgi?action=list&group=Properties.Firmware.Version";
}
std::string CurlOutput(const std::string& dir, int i) {
  return dir + "/curl-" + std::to_string(i);
}

int RightAnswers(const std::string& dir) {
  int right = 0;
  for (int i = 0; i < kDevices; ++i) {
    std::ifstream in(CurlOutput(dir, i));
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    right += body.find("Version=" + Version(i) + "\r\n") != std::string::npos;
    std::filesystem::remove(CurlOutput(dir, i));
  }
  return right;
}

// 254 processes at once, one URL each.
CurlRun CurlProcesses(const std::string& dir) {
  std::vector<pid_t> pids(kDevices, -1);
  CurlRun out;
  const auto start = Clock::now();
  for (int i = 0; i < kDevices; ++i)
    bench::Spawn({"curl", "-s", "--noproxy", "*", "--max-time", "30", "-u", "admin:8629",
                  VersionUrl(i)},
                 pids[i], CurlOutput(dir, i));
  for (const pid_t pid : pids) {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
  }
  out.seconds = Seconds(Clock::now() - start);
  out.right = RightAnswers(dir);
  return out;
}

// One process that fetches every URL at once.
CurlRun CurlParallel(const std::string& dir) {
  std::vector<std::string> args = {"curl", "-s", "--noproxy", "*", "--max-time", "30",
                                   "-u", "admin:8629", "--no-progress-meter", "--parallel",
                                   "--parallel-immediate",
                                   "--parallel-max", std::to_string(kDevices)};
  for (int i = 0; i < kDevices; ++i) {
    args.push_back(VersionUrl(i));
    args.push_back("-o");
    args.push_back(CurlOutput(dir, i));
  }
  CurlRun out;
  pid_t pid = -1;
  const auto start = Clock::now();
  if (bench::Spawn(args, pid) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  out.seconds = Seconds(Clock::now() - start);
  out.right = RightAnswers(dir);
  return out;
}

}  // namespace

int main() {
  if (!bench::InsideLab()) {
    std::printf("fw_version_bench opens sockets: run it inside a lab (scripts/bench)\n");
    return 2;
  }
  char pattern[] = "/tmp/scanvale-fwver-bench.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  int status = 2;
  {
    bench::Simulator sim(Site(), dir);
    if (!sim.ready()) {
      std::printf("the simulator did not start\n");
    } else {
      double ours = 1e9, parallel = 1e9, processes = 1e9;
      int peakThreads = 0;
      bool allRight = true;
      const long memoryBefore = bench::StatusKiB("VmHWM:");
      for (int r = 0; r < kRepeats; ++r) {
        const OurRun a = Ours();
        const CurlRun b = CurlParallel(dir);
        const CurlRun c = CurlProcesses(dir);
        std::printf("run %d: ours %.3f s (%d of %d right), curl --parallel %.3f s (%d right), "
                    "%d curls %.3f s (%d right)\n",
                    r + 1, a.seconds, a.right, kDevices, b.seconds, b.right, kDevices, c.seconds,
                    c.right);
        allRight = allRight && a.right == kDevices && b.right == kDevices && c.right == kDevices;
        ours = std::min(ours, a.seconds);
        parallel = std::min(parallel, b.seconds);
        processes = std::min(processes, c.seconds);
        peakThreads = std::max(peakThreads, a.peakThreads);
      }
      std::vector<double> cliRuns, curlRuns, pairRatios;
      for (int r = 0; r < kCliPairs; ++r) {
        const CurlRun cliRun = CliVersion(dir);
        const CurlRun curlRun = CurlParallel(dir);
        allRight = allRight && cliRun.right == kDevices && curlRun.right == kDevices;
        cliRuns.push_back(cliRun.seconds);
        curlRuns.push_back(curlRun.seconds);
        pairRatios.push_back(cliRun.seconds / curlRun.seconds);
      }
      const long peak = bench::StatusKiB("VmHWM:");
      const double pauses = 2 * std::chrono::duration<double>(kCoordinatorPoll).count();
      const double parallelRatio = parallel / ours, processRatio = processes / ours;
      const double pollingRatio = (parallel + pauses) / ours;
      std::printf("%d devices, best of %d: ours %.3f s, one curl --parallel %.3f s, "
                  "%d curl processes %.3f s\n",
                  kDevices, kRepeats, ours, parallel, kDevices, processes);
      std::printf("curl --parallel / ours: %.2f; with the coordinator's two %.1f s pauses "
                  "added to curl: %.2f (at least 1.00 wanted) %s\n",
                  parallelRatio, pauses / 2, pollingRatio, pollingRatio >= 1.0 ? "ok" : "SLOWER");
      std::printf("%d curl processes / ours: %.2f (at least 1.00 wanted) %s\n", kDevices,
                  processRatio, processRatio >= 1.0 ? "ok" : "SLOWER");
      const double cliRatio = bench::Median(pairRatios);
      std::printf("scanvale-cli version over the saved list, %d alternating pairs: median %.3f s, "
                  "one curl --parallel median %.3f s\n",
                  kCliPairs, bench::Median(cliRuns), bench::Median(curlRuns));
      std::printf("scanvale-cli version / one curl --parallel, median of the pairs: %.2f (at most "
                  "1.20 wanted) %s\n",
                  cliRatio, cliRatio <= 1.2 ? "ok" : "SLOWER");
      std::printf("peak threads of our run: %d (one job per device and the coordinator)\n",
                  peakThreads);
      std::printf("peak memory of the process: %.1f MiB (%.1f MiB before the runs)\n",
                  peak / 1024.0, memoryBefore / 1024.0);
      if (!allRight)
        std::printf("some answers did not carry their device's version: no measurement\n");
      status = !allRight                                                      ? 2
               : pollingRatio >= 1.0 && processRatio >= 1.0 && cliRatio <= 1.2 ? 0
                                                                               : 1;
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}
