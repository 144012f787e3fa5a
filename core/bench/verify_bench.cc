// tarnvell-verifybench: times verify_checksum_list on one list for the benchmark script, reading
// the list, hashing every file and the messages to the page included, as the program runs it.
//
//   tarnvell-verifybench [--processors N] LIST
//
// Prints "<seconds> ok=<N> mismatch=<N> missing=<N>"; exits 1 unless every entry is OK.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/commands/verify_commands.h"
#include "core/runtime/cancel_registry.h"

namespace {

using namespace tarnvell;

// Lets every message go, as a page that keeps up does.
class DiscardingChannel : public shell::Channel {
 public:
  bool send(std::string) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  hasher::EngineSettings settings;
  std::string list;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--processors" && i + 1 < argc) {
      settings.processor_count = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      list = arg;
    }
  }
  if (list.empty()) {
    std::fprintf(stderr, "usage: tarnvell-verifybench [--processors N] LIST\n");
    return 2;
  }
  core::VerifyCancelState registry;
  auto channel = std::make_shared<DiscardingChannel>();
  const auto start = std::chrono::steady_clock::now();
  const auto answer = core::verify_checksum_list(registry, list, 1, channel, channel, settings);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!answer) {
    std::fprintf(stderr, "%s\n", answer.error().c_str());
    return 1;
  }
  const auto summary = nlohmann::json::parse(*answer);
  const auto ok = summary.value("ok", 0ULL);
  std::printf("%.6f ok=%llu mismatch=%llu missing=%llu\n", seconds.count(), ok,
              summary.value("mismatch", 0ULL), summary.value("missing", 0ULL));
  return ok == summary.value("entries", 0ULL) ? 0 : 1;
}
