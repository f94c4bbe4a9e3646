// Upload benchmark, run inside a lab (scripts/bench):
//  1. one 64 MiB firmware upload to a simulated device by the API path: our throughput, and
//     that of curl posting the same multipart body to the same endpoint in the same run
//     (31 runs each, alternating); judged on the median of the runs' ratios, which
//     should be at least 1.0 (the file goes to the socket by sendfile, curl copies it);
//  2. seven parallel upgrades of a 256 MiB file (check, announcement, upload, as the dialog
//     runs them): the process's peak memory, which should stay under 128 MiB.
// The files are made in a temporary folder at run time and deleted afterwards. The simulator
// is started from here on the lab's network side, like the lab tests do.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_lab.h"
#include "maintenance/batch_starter.h"
#include "maintenance/upgrade_post.h"
#include "maintenance/upgrade_requests.h"
#include "maintenance/upgrade_run.h"

namespace {

using namespace scanvale;
using bench::Clock;
using bench::InsideLab;
using bench::Seconds;
using bench::Simulator;
using bench::Spawn;
using bench::StatusKiB;
using std::chrono::milliseconds;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kThroughputSize = 64 * kMiB;
constexpr std::uint64_t kParallelSize = 256 * kMiB;
constexpr int kParallel = 7;
// One upload takes tens of milliseconds, so a single scheduling hiccup decides any one run
// (single ratios range from 0.5 to 2 on a busy machine); the median of 31 alternating pairs
// is what a user would see. A best-of swung with one lucky run (0.77 to 1.10 between bench
// runs), and a median of fifteen still moved by 0.1.
constexpr int kRepeats = 31;
constexpr double kRatioAim = 1.0;
constexpr const char* kThroughputIp = "198.18.1.90";
constexpr const char* kFileName = "fw.bin";

std::string Device(const std::string& ip, const char* store) {
  const std::string last = ip.substr(ip.rfind('.') + 1);
  return R"({"name": "fw-)" + last + R"(", "proj": "IP-Cam", "ip": ")" + ip +
         R"(", "trigger_port": "80", "mac": "00:0F:7C:09:00:)" + last +
         R"(", "link": 0, "credentials": {"id": "admin", "password": "8629"},
         "web": {"upload_store": ")" + store + R"("}})";
}

// Pseudo-random bytes (xorshift), written in 1 MiB pieces.
bool WriteFile(const std::string& path, std::uint64_t size, const std::string& head = {},
               const std::string& tail = {}) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::vector<std::uint64_t> block(kMiB / 8);
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  for (std::uint64_t done = 0; ok && done < size; done += kMiB) {
    for (auto& word : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kMiB, size - done));
    ok = std::fwrite(block.data(), 1, n, out) == n;
  }
  ok = ok && std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
  return std::fclose(out) == 0 && ok;
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(kMiB), bb(kMiB);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() ||
        std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
      return false;
  }
  return fa.eof() && fb.eof();
}

// Ours: the POST of the API path, as a worker sends it.
double OurUpload(const std::string& file) {
  THttpConnect record;
  record.m_User = "admin";
  record.m_Password = "8629";
  const auto start = Clock::now();
  const std::int32_t result = Post(record, kThroughputIp, "80", file, kFileName, UpgradePath::kApi);
  const double seconds = Seconds(Clock::now() - start);
  return result != 0 ? seconds : -1;
}

// curl: the same body (made beforehand) to the same endpoint, streamed from its file. Its
// own time of the transfer counts, so its process start is not held against it.
double CurlUpload(const std::string& body, const std::string& timeFile) {
  const std::string url = std::string("http://") + kThroughputIp +
                          FirmwareUpgradeTarget(kFileName);
  pid_t pid = -1;
  if (Spawn({"curl", "-s", "-o", "/dev/null", "--fail", "-u", "admin:8629", "-X", "POST",
             "-H", std::string("Content-Type: multipart/form-data; boundary=") +
                       std::string(kMultipartBoundary),
             "-H", "Expect:", "-H", "Cache-Control: no-cache", "-T", body,
             "-w", "%{time_total}", url},
            pid, timeFile) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  double seconds = -1;
  std::ifstream(timeFile) >> seconds;
  return seconds > 0 ? seconds : -1;
}

std::string NthUpload(const Simulator& sim, const std::string& ip, int n, const char* suffix) {
  return sim.Uploads() + "/" + ip + "_80_" + std::to_string(n) + suffix;
}

int Throughput(const std::string& dir, const Simulator& sim) {
  const std::string file = dir + "/" + kFileName;
  const std::string body = dir + "/body";
  const std::string head = MultipartHead(UpgradePath::kApi, kFileName);
  if (!WriteFile(file, kThroughputSize) ||
      !WriteFile(body, kThroughputSize, head, MultipartTail())) {
    std::printf("cannot write the test files in %s\n", dir.c_str());
    return 2;
  }
  std::vector<double> ours, curl, ratios;
  int n = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const double a = OurUpload(file);
    const double b = CurlUpload(body, dir + "/curl-time");
    if (a < 0 || b < 0) {
      std::printf("an upload failed (ours %.3f s, curl %.3f s)\n", a, b);
      return 2;
    }
    ours.push_back(a);
    curl.push_back(b);
    ratios.push_back(b / a);
    // The device got the same bytes from both; keep the disk free as we go.
    const std::string mine = NthUpload(sim, kThroughputIp, ++n, ".body");
    const std::string theirs = NthUpload(sim, kThroughputIp, ++n, ".body");
    const bool same = SameFiles(mine, theirs) && SameFiles(mine, body);
    std::filesystem::remove(mine);
    std::filesystem::remove(theirs);
    if (!same) {
      std::printf("the device received different bytes from us and from curl\n");
      return 1;
    }
  }
  const double mb = static_cast<double>(kThroughputSize + head.size() + MultipartTail().size()) /
                    static_cast<double>(kMiB);
  const double ourMedian = bench::Median(ours), curlMedian = bench::Median(curl);
  const double ratio = bench::Median(ratios);
  std::printf("one 64 MiB upload, median of %d: ours %.3f s (%.1f MiB/s), curl %.3f s "
              "(%.1f MiB/s)\n",
              kRepeats, ourMedian, mb / ourMedian, curlMedian, mb / curlMedian);
  std::printf("ours / curl throughput per run: lowest %.2f, highest %.2f\n",
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("ours / curl throughput, median of the runs: %.2f (at least %.2f wanted) %s\n",
              ratio, kRatioAim, ratio >= kRatioAim ? "ok" : "TOO SLOW");
  return ratio >= kRatioAim ? 0 : 1;
}

class NoProgress final : public UploadProgress {
 public:
  void AdvanceBy(int) override {}
  void SetStatusText(const std::string&) override {}
};

int ParallelMemory(const std::string& dir, const Simulator& sim) {
  const std::string file = dir + "/big.bin";
  if (!WriteFile(file, kParallelSize)) {
    std::printf("cannot write %s\n", file.c_str());
    return 2;
  }
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long before = StatusKiB("VmHWM:");
  NoProgress progress;
  std::vector<tMultiSelectInfo> devices;
  for (int i = 0; i < kParallel; ++i) devices.push_back({"198.18.1." + std::to_string(91 + i), "80", 1});
  tUpgradeSettings settings;
  settings.filePath = file;
  settings.fileName = "uImage";
  settings.user = "admin";
  settings.password = "8629";
  settings.progress = &progress;
  const auto start = Clock::now();
  {
    CUpgradeRun run(std::move(settings), devices, true);
    CBatchStarter starter(run.Workers(), milliseconds(30));
    while (starter.Tick() != BatchTick::kAllEnded) {
      if (Clock::now() - start > std::chrono::minutes(10)) {
        std::printf("the parallel uploads did not end\n");
        return 1;
      }
    }
    int ok = 0;
    for (const auto& thread : run.Threads()) ok += thread->t_Reply != 0;
    if (ok != kParallel) {
      std::printf("only %d of %d uploads succeeded\n", ok, kParallel);
      return 1;
    }
  }
  const double seconds = Seconds(Clock::now() - start);
  const long peak = StatusKiB("VmHWM:");
  // What the devices received: size and MD5 of each body, all the same.
  std::string first;
  for (const tMultiSelectInfo& d : devices) {
    std::ifstream in(NthUpload(sim, d.ip, 1, ".sum"));
    std::string sum;
    std::getline(in, sum);
    if (sum.empty() || (!first.empty() && sum != first)) {
      std::printf("device %s received other bytes (%s)\n", d.ip.c_str(), sum.c_str());
      return 1;
    }
    first = sum;
  }
  const std::uint64_t expected = kParallelSize + MultipartOverhead(UpgradePath::kApi, "uImage");
  if (first.rfind(std::to_string(expected) + " ", 0) != 0) {
    std::printf("the devices received %s bytes, not %llu\n", first.c_str(),
                static_cast<unsigned long long>(expected));
    return 1;
  }
  std::printf("%d parallel upgrades of a 256 MiB file: %.2f s (%.1f MiB/s together)\n", kParallel,
              seconds, kParallel * 256.0 / seconds);
  if (peak < 0 || before < 0) {
    std::printf("cannot read the process's peak memory (VmHWM)\n");
    return 2;
  }
  std::printf("peak memory of the process: %.1f MiB (%.1f MiB before the run; under 128 MiB wanted) %s\n",
              peak / 1024.0, before / 1024.0, peak < 128 * 1024 ? "ok" : "TOO MUCH");
  return peak < 128 * 1024 ? 0 : 1;
}

}  // namespace

int main() {
  if (!InsideLab()) {
    std::printf("upgrade_bench opens sockets: run it inside a lab (scripts/bench)\n");
    return 2;
  }
  char pattern[] = "/tmp/scanvale-upgrade-bench.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  int status = 2;
  {
    std::string site = R"({"devices": [)" + Device(kThroughputIp, "file");
    for (int i = 0; i < kParallel; ++i) {
      site += ",";
      site += Device("198.18.1." + std::to_string(91 + i), "sum");
    }
    site += "]}";
    Simulator sim(site, dir);
    if (sim.ready()) {
      status = Throughput(dir, sim);
      status |= ParallelMemory(dir, sim);
    } else {
      std::printf("the simulator did not start\n");
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}
