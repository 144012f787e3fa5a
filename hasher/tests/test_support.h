// Helpers shared by the engine's tests: inputs, option sets and scratch files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "hasher/catalogue.h"
#include "hasher/engine.h"

namespace tarnvell::hasher::testing {

// The "pattern" known-answer input: byte i is (7i + i/251) mod 256, so it has no short period.
inline std::string pattern_bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  return out;
}

inline HashOptions options_of(std::initializer_list<HashAlgorithm> algorithms) {
  HashOptions options;
  for (auto algorithm : algorithms) {
    options.select(algorithm);
  }
  return options;
}

// A scratch directory removed with everything in it when the test ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnvell-hasher-XXXXXX");
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
    }
    path_ = pattern;
  }

  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  std::string write(const std::string& name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

inline const FileCompleted& expect_file_completed(const FileHashOutcome& outcome) {
  if (const auto* failed = std::get_if<Failed>(&outcome)) {
    ADD_FAILURE() << "failed: " << failed->message;
  }
  if (std::holds_alternative<Cancelled>(outcome)) {
    ADD_FAILURE() << "cancelled";
  }
  static const FileCompleted empty;
  const auto* completed = std::get_if<FileCompleted>(&outcome);
  return completed ? *completed : empty;
}

}  // namespace tarnvell::hasher::testing
