// tarnvell-comparebench: times compare_paths on two paths for the benchmark script, the walks, the
// reading side by side, the hashing and the messages to the page included, as the program runs it.
//
//   tarnvell-comparebench [--algo KEY] [--every-digest] [--processors N] LEFT RIGHT
//
// Prints "<seconds> verdict=<identical|different|failed> same=<N> different=<N> bytes=<read>
// messages=<sent> message_bytes=<sent>", then "maxrss_kib <N>", the process's peak resident memory.
// Exits 0 when the comparison completed, whatever its verdict.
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

#include "core/commands/compare_commands.h"
#include "core/runtime/cancel_registry.h"
#include "hasher/catalogue.h"

namespace {

using namespace tarnvell;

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
  hasher::HashAlgorithm algorithm = hasher::HashAlgorithm::blake3;
  hasher::EngineSettings settings;
  core::FolderDigests digests = core::FolderDigests::where_needed;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--algo" && i + 1 < argc) {
      const auto found = hasher::algorithm_from_key(argv[++i]);
      if (!found) {
        std::fprintf(stderr, "unknown algorithm key: %s\n", argv[i]);
        return 2;
      }
      algorithm = *found;
    } else if (arg == "--every-digest") {
      digests = core::FolderDigests::every_file;
    } else if (arg == "--processors" && i + 1 < argc) {
      settings.processor_count = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.size() != 2) {
    std::fprintf(stderr,
                 "usage: tarnvell-comparebench [--algo KEY] [--every-digest] [--processors N] "
                 "LEFT RIGHT\n");
    return 2;
  }
  core::CompareCancelState registry;
  auto progress = std::make_shared<CountingChannel>();
  auto results = std::make_shared<CountingChannel>();
  const auto start = std::chrono::steady_clock::now();
  const auto answer = core::compare_paths(registry, paths[0], paths[1], algorithm, digests, 1,
                                          progress, results, settings);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!answer) {
    std::fprintf(stderr, "%s\n", answer.error().c_str());
    return 1;
  }
  const auto summary = nlohmann::json::parse(*answer);
  const std::string verdict = summary.value("verdict", nlohmann::json()).is_string()
                                  ? summary["verdict"].get<std::string>()
                                  : std::string("-");
  std::printf(
      "%.6f verdict=%s same=%llu different=%llu bytes=%llu messages=%llu "
      "message_bytes=%llu\n",
      seconds.count(), verdict.c_str(), summary.value("same", 0ULL),
      summary.value("different", 0ULL), summary.value("totalBytes", 0ULL),
      static_cast<unsigned long long>(progress->messages + results->messages),
      static_cast<unsigned long long>(progress->bytes + results->bytes));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("maxrss_kib %ld\n", usage.ru_maxrss);
  return summary.value("status", std::string()) == "completed" ? 0 : 1;
}
