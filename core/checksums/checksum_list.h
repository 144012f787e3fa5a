// Reading a checksum list: the GNU format of sha256sum and its siblings (text and `*` binary
// marks, GNU's backslash-escaped names), the BSD tag format (algorithms may mix, tags may be padded
// as rhash pads them), SFV, the decimal lines of cksum and sum, and the single-digest file
// ("HEX  name", or only "HEX" for the file named like the list without its extension). The reader
// of checksum_format.h's lines. Line by line, tolerant of CRLF, a UTF-8 byte-order mark, blank
// lines and `#`/`;` comments; a line it cannot read is kept with its number and the reason, and
// does not stop the rest. A list whose records end in NUL bytes (`sha256sum --zero`) is read record
// by record, its names as they are. An algorithm a tag or the list's name declares is never
// exchanged for another that the digest's length fits. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"

namespace tarnvell::core {

// `decimal`: "SUM COUNT name", as cksum and sum write their checksums.
enum class ListFormat : std::uint8_t { gnu, bsd, sfv, digest_only, decimal };

// Where an entry's algorithm comes from: its line's tag, the list's name ("SHA256SUMS",
// "x.sha512"), or the length of its digest alone (for a decimal line, the range and the layout of
// its numbers, in every line of the list).
enum class AlgorithmSource : std::uint8_t { tag, list_name, digest_length };

struct ListEntry {
  std::size_t line = 0;  // 1-based; in a NUL-separated list, the record's number
  ListFormat format = ListFormat::gnu;
  AlgorithmSource source = AlgorithmSource::digest_length;
  // One algorithm when the tag or the name settles it; otherwise every algorithm of the digest's
  // length in the catalogue's rank (40 digits: SHA-1, RIPEMD-160, BLAKE2b-160), or for a decimal
  // line the sums its layout fits (BSD and System V where it fits both). Empty when the algorithm
  // is one Tarnvell does not compute.
  std::vector<hasher::HashAlgorithm> candidates;
  // The algorithm the tag or the list's name declares when Tarnvell does not compute it, as the
  // list spells it ("XXH64", "sm3", "BLAKE2b-256"); empty otherwise.
  std::string unsupported;
  std::string
      expected;      // lower-case hexadecimal; a decimal line's checksum in the candidates' width
  std::string path;  // the name's bytes, unescaped, as listed (relative or absolute)
  // Read with a tolerance some of the usual checking tools lack: a byte-order mark, a CRLF line
  // end, capital digits, one space or a TAB after the digest, openssl's tag spacing or rhash's
  // padding, a "\r" escape, a digest alone, or NUL-separated records (no checking tool reads them).
  bool lenient = false;

  bool operator==(const ListEntry&) const = default;
};

struct UnreadableLine {
  std::size_t line = 0;
  std::string reason;  // a finished English sentence

  bool operator==(const UnreadableLine&) const = default;
};

struct ChecksumList {
  std::vector<ListEntry> entries;  // in line order
  std::vector<UnreadableLine> unreadable;
};

// `list_name` is the list's file name without its folder: it chooses the algorithm of untagged
// lines and names the file of a digest-only list.
ChecksumList read_checksum_list(std::string_view bytes, std::string_view list_name);

// The same for a list that may run to millions of lines: `token` is looked at every few thousand
// lines, and nullopt answers a cancel.
std::optional<ChecksumList> read_checksum_list(std::string_view bytes, std::string_view list_name,
                                               const hasher::CancelToken& token);

// The algorithm a list's file name promises: "SHA256SUMS", "x.sha256", "x.sha256sum", "B3SUMS",
// "x.b3", "x.sfv" (CRC32)...; nullopt for names that promise none ("CHECKSUMS") and for those
// that promise one Tarnvell does not compute ("x.whirlpool").
std::optional<hasher::HashAlgorithm> algorithm_from_list_name(std::string_view list_name);

// Whether a file name is one a checksum list is given: those above, those of algorithms Tarnvell
// does not compute, and "CHECKSUMS", "*.sums", "*.checksum"... A name alone never makes a list:
// callers read the content too.
bool is_checksum_list_name(std::string_view list_name);

// Whether `bytes` (the list's first bytes, possibly cut mid-line) read as a checksum list: some
// entries and at most one unreadable line in four.
bool reads_as_checksum_list(std::string_view bytes, std::string_view list_name);

}  // namespace tarnvell::core
