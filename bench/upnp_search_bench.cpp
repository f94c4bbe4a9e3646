// UPnP search benchmark, run inside a lab (scripts/bench): one search (the default 4 s window)
// against 20 root devices whose description documents never end, beside two well-behaved
// AXIS cameras. The process's peak memory over the search should stay under 64 MiB, the two
// cameras must still be found, and the search must end within its window and a margin.
// The simulator is started from here on the lab's network side, like the lab tests do.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_lab.h"
#include "discovery/upnp_engine.h"

namespace {

using namespace scanvale;
using bench::Clock;
using bench::Seconds;

constexpr int kEndless = 20;
constexpr long kPeakAimKiB = 64 * 1024;
constexpr double kWindowSeconds = 4.0;
constexpr double kEndMarginSeconds = 1.0;

// Spread over the three lab segments; the cameras on the first and the last.
std::string Site() {
  std::string site = R"({"upnp_devices": [)";
  for (int i = 0; i < kEndless; ++i) {
    const int link = i % 3;
    const std::string ip = "198.18." + std::to_string(link + 1) + "." + std::to_string(100 + i);
    site += R"({"ip": ")" + ip + R"(", "link": )" + std::to_string(link) +
            R"(, "udn": "uuid:endless-)" + std::to_string(i) +
            R"(", "manufacturer": "AXIS", "description_endless": true},)";
  }
  site += R"({"ip": "198.18.1.60", "link": 0, "udn": "uuid:camera-1", "manufacturer": "AXIS",
              "model_description": "camera 1", "presentation_url": "http://198.18.1.60/"},
             {"ip": "198.18.3.61", "link": 2, "udn": "uuid:camera-2", "manufacturer": "AXIS",
              "model_description": "camera 2", "presentation_url": "http://198.18.3.61/"}]})";
  return site;
}

}  // namespace

int main() {
  if (!bench::InsideLab()) {
    std::printf("upnp_search_bench opens sockets: run it inside a lab (scripts/bench)\n");
    return 2;
  }
  bench::Simulator sim(Site());
  if (!sim.ready()) {
    std::printf("the simulator did not start\n");
    return 2;
  }
  // The peak starts again from here: the simulator's start-up is not the search's.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = bench::StatusKiB("VmHWM:");
  if (before < 0) {
    std::printf("cannot read the process's peak memory (VmHWM)\n");
    return 2;
  }

  UpnpSearchOptions options;
  options.window = std::chrono::milliseconds(static_cast<int>(kWindowSeconds * 1000));
  std::atomic<bool> stop{false};
  std::vector<DeviceInformationContainer> devices;
  const auto start = Clock::now();
  const int rc = FindUpnpRootDevices(options, stop, devices);
  const double seconds = Seconds(Clock::now() - start);
  const long peak = bench::StatusKiB("VmHWM:");

  int cameras = 0;
  for (const auto& d : devices) cameras += d[kUpnpUniqueDeviceName].rfind("uuid:camera-", 0) == 0;
  std::printf("UPnP search, %d endless descriptions and 2 cameras: %.2f s (window %.1f s), "
              "%zu device(s) kept, %d of 2 cameras\n",
              kEndless, seconds, kWindowSeconds, devices.size(), cameras);
  const bool memoryOk = peak > 0 && peak < kPeakAimKiB;
  const bool timeOk = seconds < kWindowSeconds + kEndMarginSeconds;
  std::printf("peak memory of the process: %.1f MiB (%.1f MiB before the search; under %ld MiB "
              "wanted) %s\n",
              peak / 1024.0, before / 1024.0, kPeakAimKiB / 1024, memoryOk ? "ok" : "TOO MUCH");
  std::printf("search time over its window: %.2f s (under %.1f s wanted) %s\n",
              seconds - kWindowSeconds, kEndMarginSeconds, timeOk ? "ok" : "TOO SLOW");
  if (rc != 0 || cameras != 2 || devices.size() != 2) {
    std::printf("the search did not keep exactly the two cameras: the figures are not of a "
                "search that worked\n");
    return 2;
  }
  return memoryOk && timeOk ? 0 : 1;
}
