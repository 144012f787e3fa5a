// tarnvell-filesbench: times calculate_files_hash on folders for the benchmark script, the walk,
// the hashing and the messages to the page included, as the program runs it.
//
//   tarnvell-filesbench [--algos KEY,KEY,...|all|default12] [--processors N] PATH...
//
// Prints "<seconds> files=<hashed> bytes=<total> messages=<sent> message_bytes=<sent>", then
// "maxrss_kib <N>", the process's peak resident memory. With no algorithm it only walks.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/files_commands.h"
#include "core/runtime/cancel_registry.h"
#include "hasher/catalogue.h"

namespace {

using namespace tarnvell;

bool parse_algos(std::string_view list, hasher::HashOptions& options) {
  if (list == "all") {
    options = hasher::HashOptions::all();
    return true;
  }
  // The catalogue's default selection, twelve rows.
  if (list == "default12") {
    options = hasher::HashOptions::defaults();
    return true;
  }
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto key = list.substr(0, comma);
    const auto algorithm = hasher::algorithm_from_key(key);
    if (!algorithm) {
      std::fprintf(stderr, "unknown algorithm key: %.*s\n", static_cast<int>(key.size()),
                   key.data());
      return false;
    }
    options.select(*algorithm);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return true;
}

// Counts what the page would receive and lets it go, as a page that keeps up does.
class CountingChannel : public shell::Channel {
 public:
  bool send(std::string json_message) override {
    ++messages;
    bytes += json_message.size();
    return true;
  }

  std::atomic<std::uint64_t> messages{0};
  std::atomic<std::uint64_t> bytes{0};
};

}  // namespace

int main(int argc, char** argv) {
  hasher::HashOptions options;
  hasher::EngineSettings settings;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--algos" && i + 1 < argc) {
      if (!parse_algos(argv[++i], options)) {
        return 2;
      }
    } else if (arg == "--processors" && i + 1 < argc) {
      settings.processor_count = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr,
                 "usage: tarnvell-filesbench [--algos KEYS|all|default12] [--processors N] "
                 "PATH...\n");
    return 2;
  }
  core::FilesHashCancelState registry;
  auto progress = std::make_shared<CountingChannel>();
  auto results = std::make_shared<CountingChannel>();
  const auto start = std::chrono::steady_clock::now();
  const auto answer =
      core::calculate_files_hash(registry, paths, options, 1, progress, results, settings);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!answer) {
    std::fprintf(stderr, "%s\n", answer.error().c_str());
    return 1;
  }
  const auto summary = nlohmann::json::parse(*answer);
  std::printf("%.6f files=%llu bytes=%llu messages=%llu message_bytes=%llu\n", seconds.count(),
              summary.value("hashed", 0ULL), summary.value("totalBytes", 0ULL),
              static_cast<unsigned long long>(progress->messages + results->messages),
              static_cast<unsigned long long>(progress->bytes + results->bytes));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("maxrss_kib %ld\n", usage.ru_maxrss);
  return summary.value("failed", 0) == 0 ? 0 : 1;
}
