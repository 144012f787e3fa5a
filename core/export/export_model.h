// What the exports and the checksum lists are made from: the rows the page hands over, already
// decoded. Plain values; the renderers and writers take them and never see an argument decoder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hasher/catalogue.h"

namespace tarnvell::core {

// One line of a checksum list to write.
struct ChecksumEntry {
  std::string path;                                  // bytes
  std::string hash;                                  // as the page sent it
  std::optional<std::uint64_t> size = std::nullopt;  // in bytes; the lines of cksum and sum need it
};

// One row of the many-files table as the page exports it.
struct ExportedFile {
  std::string path;  // bytes
  std::optional<std::uint64_t> size;
  std::string status;  // "hashed", "failed", "skipped" or "pending"
  std::string reason;
  std::vector<hasher::HashResult> hashes;
  // The page's number of the files with the same content as this one; none when it is unique.
  std::optional<std::uint64_t> group;
};

// What checking one entry of a checksum list found.
enum class ReportVerdict : std::uint8_t {
  ok,
  mismatch,
  missing,
  unreadable,
  not_regular,
  unsupported,
  not_checked
};

// A verdict as the page names it ("notRegular") and as an exported report writes it ("not a
// regular file").
struct ReportVerdictName {
  ReportVerdict verdict;
  std::string_view id;
  std::string_view words;
};

inline constexpr std::array<ReportVerdictName, 7> REPORT_VERDICTS{{
    {ReportVerdict::ok, "ok", "OK"},
    {ReportVerdict::mismatch, "mismatch", "mismatch"},
    {ReportVerdict::missing, "missing", "missing"},
    {ReportVerdict::unreadable, "unreadable", "unreadable"},
    {ReportVerdict::not_regular, "notRegular", "not a regular file"},
    {ReportVerdict::unsupported, "unsupported", "unsupported algorithm"},
    {ReportVerdict::not_checked, "notChecked", "not checked"},
}};

// One entry of a verified checksum list as the page exports it.
struct ReportRow {
  std::uint64_t line = 0;  // in the list, 1-based
  std::string path;        // bytes
  std::string algorithm;   // the display name it was checked with
  ReportVerdict verdict = ReportVerdict::not_checked;
  std::string expected;
  std::optional<std::string> actual;
  std::optional<std::string> reason;
};

// What comparing one path of two folders (or of a folder and a checksum list) found.
enum class ComparisonVerdict : std::uint8_t {
  same,
  different,
  only_left,
  only_right,
  moved,
  failed,
  skipped,
  not_compared
};

struct ComparisonVerdictName {
  ComparisonVerdict verdict;
  std::string_view id;
  std::string_view words;
};

inline constexpr std::array<ComparisonVerdictName, 8> COMPARISON_VERDICTS{{
    {ComparisonVerdict::same, "same", "same"},
    {ComparisonVerdict::different, "different", "different"},
    {ComparisonVerdict::only_left, "onlyLeft", "only on the left"},
    {ComparisonVerdict::only_right, "onlyRight", "only on the right"},
    {ComparisonVerdict::moved, "moved", "moved"},
    {ComparisonVerdict::failed, "failed", "failed"},
    {ComparisonVerdict::skipped, "skipped", "not a regular file"},
    {ComparisonVerdict::not_compared, "notCompared", "not compared"},
}};

// One path of a comparison as the page exports it.
struct ComparisonRow {
  std::string path;  // bytes, relative to both sides
  ComparisonVerdict verdict = ComparisonVerdict::not_compared;
  // The side a failure or a file that is not regular is on ("left", "right"); empty otherwise.
  std::string side;
  std::optional<std::uint64_t> left_size;
  std::optional<std::uint64_t> right_size;
  std::string algorithm;  // the display name of the digests; empty when there are none
  std::optional<std::string> left_hash;
  std::optional<std::string> right_hash;
  std::optional<std::string>
      other_path;  // bytes: where a moved file's content is on the other side
  std::optional<std::string> reason;
};

}  // namespace tarnvell::core
