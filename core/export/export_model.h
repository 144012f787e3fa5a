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

}  // namespace tarnvell::core
