// The Checksums section of a regular file's Properties in the file manager: the digests the
// settings choose and, when a digest of the file is published beside it (core/checksums'
// published_digest), whether the file matches it ("matches SHA256SUMS").
//
// calculate_checksums blocks and is meant for a thread of its own; checksum_rows is a pure
// function of what is known so far, so the extension redraws the section from it whenever the
// calculation ends. Neither throws.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/filemanager/texts.h"
#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"
#include "hasher/engine.h"

namespace tarnvell::core {

struct PublishedVerdict {
  std::string source;  // the list's file name, "SHA256SUMS" or "x.iso.sha256"
  bool matches = false;

  bool operator==(const PublishedVerdict&) const = default;
};

struct ChecksumsReady {
  std::vector<hasher::HashResult> digests;  // the chosen algorithms, in result order
  std::optional<PublishedVerdict> published;

  bool operator==(const ChecksumsReady&) const = default;
};

struct ChecksumsFailed {
  std::string message;  // the engine's sentence, shown as it is

  bool operator==(const ChecksumsFailed&) const = default;
};

using ChecksumsOutcome = std::variant<ChecksumsReady, ChecksumsFailed, hasher::Cancelled>;

// Looks beside `path` for a published digest of it, then reads the file once for the `chosen`
// algorithms and those the published digest may be of. Cancelled once `token` is.
ChecksumsOutcome calculate_checksums(const std::string& path, const hasher::HashOptions& chosen,
                                     const hasher::CancelToken& token,
                                     const hasher::EngineSettings& engine = {});

struct PropertyRow {
  std::string name;
  std::string value;

  bool operator==(const PropertyRow&) const = default;
};

// One row per chosen algorithm, in result order, "calculating…" while `outcome` is null; then the
// digests (or the failure in each row), and a last row with the published digest's verdict when
// one was found. A cancelled calculation leaves the rows as they were while it ran.
std::vector<PropertyRow> checksum_rows(const hasher::HashOptions& chosen,
                                       const ChecksumsOutcome* outcome,
                                       const FileManagerTexts& texts);

}  // namespace tarnvell::core
