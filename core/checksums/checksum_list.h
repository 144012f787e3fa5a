// Reading a checksum list: the GNU format of sha256sum and its siblings (text and `*` binary
// marks, GNU's backslash-escaped names), the BSD tag format (algorithms may mix), SFV, and the
// single-digest file ("HEX  name", or only "HEX" for the file named like the list without its
// extension). The reader of checksum_format.h's lines. Line by line, tolerant of CRLF, a UTF-8
// byte-order mark, blank lines and `#`/`;` comments; a line it cannot read is kept with its
// number and the reason, and does not stop the rest. Pure functions; safe from any thread.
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

enum class ListFormat : std::uint8_t { gnu, bsd, sfv, digest_only };

// Where an entry's algorithm comes from: its line's tag, the list's name ("SHA256SUMS",
// "x.sha512"), or the length of its digest alone.
enum class AlgorithmSource : std::uint8_t { tag, list_name, digest_length };

struct ListEntry {
  std::size_t line = 0;  // 1-based
  ListFormat format = ListFormat::gnu;
  AlgorithmSource source = AlgorithmSource::digest_length;
  // One algorithm when the tag or the name settles it; otherwise every algorithm of the digest's
  // length in the catalogue's rank (64 digits: SHA-256, BLAKE3, SHA3-256, BLAKE2s-256).
  std::vector<hasher::HashAlgorithm> candidates;
  std::string expected;  // lower-case hexadecimal
  std::string path;      // the name's bytes, unescaped, as listed (relative or absolute)
  // Read with a tolerance some of the usual checking tools lack: a byte-order mark, a CRLF line
  // end, capital digits, one space after the digest, openssl's tag spacing, a "\r" escape, or a
  // digest alone.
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
// "x.b3", "x.sfv" (CRC32)...; nullopt for names that promise none ("CHECKSUMS").
std::optional<hasher::HashAlgorithm> algorithm_from_list_name(std::string_view list_name);

// Whether a file name is one a checksum list is given: those above and "CHECKSUMS", "*.sums",
// "*.checksum"... A name alone never makes a list: callers read the content too.
bool is_checksum_list_name(std::string_view list_name);

// Whether `bytes` (the list's first bytes, possibly cut mid-line) read as a checksum list: some
// entries and at most one unreadable line in four.
bool reads_as_checksum_list(std::string_view bytes, std::string_view list_name);

}  // namespace tarnvell::core
