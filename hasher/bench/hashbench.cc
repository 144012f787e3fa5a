// tarnvell-hashbench: times hash_file on one file for the benchmark script.
//
//   tarnvell-hashbench [--algos KEY,KEY,...|all|default12] [--repeat N] [--processors N] FILE
//
// Prints one line per run: "<seconds> <bytes>", then the digests (unless --quiet), so the script
// can both time the engine and check it agrees with the peer tools, and last "maxrss_kib <N>",
// the process's peak resident memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "hasher/catalogue.h"
#include "hasher/engine.h"

namespace {

using namespace tarnvell::hasher;

bool parse_algos(std::string_view list, HashOptions& options) {
  if (list == "all") {
    options = HashOptions::all();
    return true;
  }
  // The catalogue's default selection, twelve rows.
  if (list == "default12") {
    options = HashOptions::defaults();
    return true;
  }
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto key = list.substr(0, comma);
    const auto algorithm = algorithm_from_key(key);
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

}  // namespace

int main(int argc, char** argv) {
  HashOptions options;
  std::string file;
  int repeat = 1;
  bool quiet = false;
  EngineSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--algos" && i + 1 < argc) {
      if (!parse_algos(argv[++i], options)) {
        return 2;
      }
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--processors" && i + 1 < argc) {
      settings.processor_count = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      file = arg;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr,
                 "usage: tarnvell-hashbench [--algos KEYS|all|default12] [--repeat N] "
                 "[--processors N] [--quiet] FILE\n");
    return 2;
  }
  for (int run = 0; run < repeat; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const FileHashOutcome outcome =
        hash_file(file, options, CancelToken(), ProgressCallback(), settings);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (const auto* failed = std::get_if<Failed>(&outcome)) {
      std::fprintf(stderr, "%s\n", failed->message.c_str());
      return 1;
    }
    const auto& completed = std::get<FileCompleted>(outcome);
    std::printf("%.6f %llu\n", seconds.count(),
                static_cast<unsigned long long>(completed.total_bytes));
    if (!quiet && run == repeat - 1) {
      for (const auto& result : completed.hashes) {
        std::printf("%s %s\n", result.type.c_str(), result.hash.c_str());
      }
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("maxrss_kib %ld\n", usage.ru_maxrss);
  return 0;
}
