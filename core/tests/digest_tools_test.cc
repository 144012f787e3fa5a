// Every digest Tarnvell computes against the tool that writes it, run at test time on files whose
// sizes cross the block edges of every algorithm (64, 128, 136 and 144 bytes, the 1 KiB of sum's
// blocks, the 64 KiB pieces the engine hands its digests and the 2 MiB chunks it reads). The files
// are hashed the way the Many files page hashes them, through calculate_files_hash, so the digest
// compared is the one a list is written from.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/testing/fakes.h"
#include "hasher/catalogue.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The sizes, each one file of bytes (7i + i/251) mod 256.
const std::vector<std::size_t> SIZES = {
    0,    1,     3,     55,    56,     63,      64,      65,      111,     112,
    127,  128,   129,   135,   136,    137,     143,     144,     145,     255,
    256,  257,   511,   512,   513,    1023,    1024,    1025,    4095,    4096,
    4097, 65535, 65536, 65537, 131073, 1048577, 2097151, 2097152, 2097153, 2 * 1048576 + 70001};

// How a tool prints a digest: the first field of each line in hexadecimal, or in decimal (cksum's
// CRC and sum's checksums), which is written here in hexadecimal of the algorithm's width.
enum class Printed { hex, decimal };

struct Tool {
  const char* key;
  const char* command;  // run with the file names after it, one line a file in their order
  Printed printed;
};

const Tool TOOLS[] = {
    {"sha224", "sha224sum", Printed::hex},
    {"sha256", "sha256sum", Printed::hex},
    {"sha384", "sha384sum", Printed::hex},
    {"sha512", "sha512sum", Printed::hex},
    {"sha3256", "rhash --sha3-256", Printed::hex},
    {"sha3512", "rhash --sha3-512", Printed::hex},
    {"blake2b512", "b2sum", Printed::hex},
    {"blake2s256", "rhash --blake2s", Printed::hex},
    {"blake3", "b3sum", Printed::hex},
    {"md4", "rhash --md4", Printed::hex},
    {"md5", "md5sum", Printed::hex},
    {"sha1", "sha1sum", Printed::hex},
    {"ripemd160", "rhash --ripemd160", Printed::hex},
    {"crc32", "rhash --crc32 --simple", Printed::hex},
    {"xxh364", "xxhsum -H3 --tag", Printed::hex},
    {"sha3224", "rhash --sha3-224", Printed::hex},
    {"sha3384", "rhash --sha3-384", Printed::hex},
    {"sha512224", "openssl dgst -r -sha512-224", Printed::hex},
    {"sha512256", "openssl dgst -r -sha512-256", Printed::hex},
    {"blake2b160", "b2sum -l 160", Printed::hex},
    {"blake2b256", "b2sum -l 256", Printed::hex},
    {"blake2b384", "b2sum -l 384", Printed::hex},
    {"sm3", "cksum -a sm3 --untagged", Printed::hex},
    {"xxh32", "xxhsum -H0", Printed::hex},
    {"xxh64", "xxhsum -H1", Printed::hex},
    {"xxh128", "xxhsum -H2", Printed::hex},
    {"crc32c", "rhash --crc32c", Printed::hex},
    {"cksum", "cksum", Printed::decimal},
    {"bsdsum", "sum", Printed::decimal},
    {"sysvsum", "sum -s", Printed::decimal},
};

std::string pattern_bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<char>((7 * i + i / 251) % 256);
  }
  return out;
}

std::string file_name(std::size_t size) { return "s" + std::to_string(size); }

// The lines a command prints, run in `folder`.
std::vector<std::string> output_lines(const std::string& command, const fs::path& folder) {
  const std::string line = "cd '" + folder.string() + "' && " + command + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      out.append(buffer, got);
    }
    ::pclose(pipe);
  }
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string text; std::getline(stream, text);) {
    lines.push_back(text);
  }
  return lines;
}

// The digest a line of `printed` shows, in lower-case hexadecimal `hex_digits` long. xxhsum --tag
// writes "XXH3 (name) = HEX": the last field.
std::string digest_of(const std::string& line, Printed printed, std::size_t hex_digits) {
  std::istringstream fields(line);
  std::string first;
  fields >> first;
  if (first.starts_with("XXH3")) {
    first = line.substr(line.rfind(' ') + 1);
  }
  if (printed == Printed::hex) {
    return first;
  }
  std::ostringstream hex;
  hex << std::hex << std::stoull(first);
  std::string text = hex.str();
  return std::string(hex_digits - std::min(hex_digits, text.size()), '0') + text;
}

TEST(DigestTools, EveryDigestIsTheToolsAtEveryBlockEdge) {
  testing::TempDir dir;
  const fs::path tree = dir / "sizes";
  fs::create_directories(tree);
  std::string names;
  for (const std::size_t size : SIZES) {
    testing::write_file(tree / file_name(size), pattern_bytes(size));
    names += " " + file_name(size);
  }

  AppState state;
  testing::FakeWorkers workers;
  testing::FakePlatform platform;
  state.workers = &workers;
  const shell::CommandHandler handler = make_command_handler(state);
  json options = json::object();
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    options[std::string(info.key)] = true;
  }
  const json args = {{"paths", {tree.string()}},
                     {"options", options},
                     {"calcId", 1},
                     {"onProgress", {{"__channel__", 1}}},
                     {"onResult", {{"__channel__", 2}}}};
  const auto answer = testing::call_command(handler, platform, "calculate_files_hash", args.dump());
  ASSERT_TRUE(answer && answer->resolved) << (answer ? answer->text : "no answer");
  // Ours, by file name and display name.
  std::map<std::string, std::map<std::string, std::string>> ours;
  std::vector<std::string> algorithms;
  std::vector<std::string> paths;
  for (const std::string& message : platform.fake_channel(2)->messages()) {
    const json parsed = json::parse(message);
    if (parsed["kind"] == "listed") {
      algorithms = parsed["algorithms"].get<std::vector<std::string>>();
      for (const json& entry : parsed["entries"]) {
        paths.push_back(*decode_page_path(entry["path"].get<std::string>()));
      }
      continue;
    }
    for (const json& row : parsed["rows"]) {
      const auto hashes = row["hashes"].get<std::vector<std::string>>();
      for (std::size_t i = 0; i < hashes.size(); ++i) {
        ours[paths.at(row["index"].get<std::size_t>())][algorithms.at(i)] = hashes[i];
      }
    }
  }
  ASSERT_EQ(ours.size(), SIZES.size());

  for (const Tool& tool : TOOLS) {
    SCOPED_TRACE(tool.command);
    const auto algorithm = hasher::algorithm_from_key(tool.key);
    ASSERT_TRUE(algorithm.has_value());
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(*algorithm);
    const std::vector<std::string> lines = output_lines(tool.command + names, tree);
    ASSERT_EQ(lines.size(), SIZES.size());
    for (std::size_t i = 0; i < SIZES.size(); ++i) {
      SCOPED_TRACE(SIZES[i]);
      EXPECT_EQ(ours.at(file_name(SIZES[i])).at(std::string(info.display_name)),
                digest_of(lines[i], tool.printed, info.hex_digits));
    }
  }
}

// What the usual list writers write besides has a tool above to check it by.
TEST(DigestTools, EveryAlgorithmOfTheOtherToolsIsChecked) {
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (info.group != hasher::AlgorithmGroup::other) {
      continue;
    }
    SCOPED_TRACE(info.key);
    EXPECT_NE(std::find_if(std::begin(TOOLS), std::end(TOOLS),
                           [&info](const Tool& tool) { return tool.key == info.key; }),
              std::end(TOOLS));
  }
}

}  // namespace
}  // namespace tarnvell::core
