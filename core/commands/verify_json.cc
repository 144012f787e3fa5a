#include "core/commands/verify_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/commands/files_json.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void append_field(std::string& out, std::string_view key, std::uint64_t value) {
  append_key(out, key);
  out += std::to_string(value);
  out += ',';
}

void append_name(std::string& out, hasher::HashAlgorithm algorithm) {
  append_json_string(out, hasher::algorithm_info(algorithm).display_name);
}

std::string_view format_id(ListFormat format) {
  switch (format) {
    case ListFormat::gnu:
      return "gnu";
    case ListFormat::bsd:
      return "bsd";
    case ListFormat::sfv:
      return "sfv";
    case ListFormat::digest_only:
      return "digest";
  }
  return "gnu";
}

std::string_view source_id(AlgorithmSource source) {
  switch (source) {
    case AlgorithmSource::tag:
      return "tag";
    case AlgorithmSource::list_name:
      return "name";
    case AlgorithmSource::digest_length:
      return "length";
  }
  return "length";
}

std::string_view why_id(ChoiceReason why) {
  switch (why) {
    case ChoiceReason::matched:
      return "matched";
    case ChoiceReason::none_matched:
      return "noneMatched";
    case ChoiceReason::nothing_to_try:
      return "nothingToTry";
  }
  return "nothingToTry";
}

}  // namespace

std::string_view verdict_id(Verdict verdict) noexcept {
  switch (verdict) {
    case Verdict::ok:
      return "ok";
    case Verdict::mismatch:
      return "mismatch";
    case Verdict::missing:
      return "missing";
    case Verdict::unreadable:
      return "unreadable";
    case Verdict::not_regular:
      return "notRegular";
  }
  return "unreadable";
}

std::string verify_listed_json(const LoadedList& loaded, std::size_t offset, std::size_t count) {
  const auto& entries = loaded.list.entries;
  std::string out = "{\"kind\":\"listed\",";
  append_key(out, "list");
  append_json_string(out, encode_page_path(loaded.path));
  out += ',';
  append_key(out, "folder");
  append_json_string(out, encode_page_path(loaded.folder));
  out += ',';
  append_field(out, "offset", offset);
  append_key(out, "entries");
  out += '[';
  const std::size_t end = std::min(entries.size(), offset + count);
  for (std::size_t i = offset; i < end; ++i) {
    const ListEntry& entry = entries[i];
    if (i > offset) {
      out += ',';
    }
    out += '{';
    append_field(out, "line", entry.line);
    append_key(out, "path");
    append_json_string(out, encode_page_path(entry.path));
    out += ',';
    append_key(out, "expected");
    append_json_string(out, entry.expected);
    out += ',';
    append_key(out, "format");
    append_json_string(out, format_id(entry.format));
    out += ',';
    append_key(out, "source");
    append_json_string(out, source_id(entry.source));
    out += ',';
    if (entry.lenient) {
      out += "\"lenient\":true,";
    }
    append_key(out, "candidates");
    out += '[';
    for (std::size_t c = 0; c < entry.candidates.size(); ++c) {
      if (c > 0) {
        out += ',';
      }
      append_name(out, entry.candidates[c]);
    }
    out += "]}";
  }
  out += "],";
  append_key(out, "unreadable");
  out += '[';
  if (offset == 0) {
    bool first = true;
    for (const UnreadableLine& line : loaded.list.unreadable) {
      if (!first) {
        out += ',';
      }
      first = false;
      out += '{';
      append_field(out, "line", line.line);
      append_key(out, "reason");
      append_json_string(out, to_valid_utf8(line.reason));
      out += '}';
    }
  }
  out += "]}";
  return out;
}

std::string verdicts_json(std::span<const EntryVerdict> verdicts) {
  std::string out = "{\"kind\":\"verdicts\",\"rows\":[";
  out.reserve(out.size() + verdicts.size() * 120);
  bool first = true;
  for (const EntryVerdict& verdict : verdicts) {
    if (!first) {
      out += ',';
    }
    first = false;
    out += '{';
    append_field(out, "index", verdict.entry);
    append_key(out, "verdict");
    append_json_string(out, verdict_id(verdict.verdict));
    out += ',';
    append_key(out, "algorithm");
    append_name(out, verdict.algorithm);
    if (!verdict.actual.empty()) {
      out += ',';
      append_key(out, "actual");
      append_json_string(out, verdict.actual);
    }
    if (!verdict.reason.empty()) {
      out += ',';
      append_key(out, "reason");
      append_json_string(out, to_valid_utf8(verdict.reason));
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string verify_answer(const LoadedList& loaded, const VerifySummary& summary) {
  const VerifyCounts& counts = summary.counts;
  std::string out = "{";
  append_key(out, "status");
  out += summary.partial ? "\"cancelled\"," : "\"completed\",";
  append_key(out, "list");
  append_json_string(out, encode_page_path(loaded.path));
  out += ',';
  append_field(out, "entries", loaded.list.entries.size());
  append_field(out, "unreadableLines", loaded.list.unreadable.size());
  append_field(out, "ok", counts.ok);
  append_field(out, "mismatch", counts.mismatch);
  append_field(out, "missing", counts.missing);
  append_field(out, "unreadable", counts.unreadable);
  append_field(out, "notRegular", counts.not_regular);
  append_field(out, "notChecked", counts.not_checked);
  append_field(out, "totalBytes", summary.bytes);
  append_key(out, "elapsedMs");
  if (std::isfinite(summary.elapsed_ms)) {
    char buffer[40];
    const int written = std::snprintf(buffer, sizeof buffer, "%.3f", summary.elapsed_ms);
    out.append(buffer, static_cast<std::size_t>(written));
  } else {
    out += "null";
  }
  out += ',';
  append_key(out, "choices");
  out += '[';
  for (std::size_t i = 0; i < summary.choices.size(); ++i) {
    const AlgorithmChoice& choice = summary.choices[i];
    if (i > 0) {
      out += ',';
    }
    out += '{';
    append_key(out, "candidates");
    out += '[';
    for (std::size_t c = 0; c < choice.candidates.size(); ++c) {
      if (c > 0) {
        out += ',';
      }
      append_name(out, choice.candidates[c]);
    }
    out += "],";
    append_key(out, "chosen");
    append_name(out, choice.chosen);
    out += ',';
    append_key(out, "why");
    append_json_string(out, why_id(choice.why));
    if (choice.why != ChoiceReason::nothing_to_try) {
      const ListEntry& entry = loaded.list.entries[choice.entry];
      out += ',';
      append_field(out, "line", entry.line);
      append_key(out, "path");
      append_json_string(out, encode_page_path(entry.path));
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string published_digest_json(const std::optional<PublishedDigest>& found) {
  if (!found) {
    return "null";
  }
  std::string out = "{\"hash\":";
  append_json_string(out, found->hex);
  out += ",\"candidates\":[";
  for (std::size_t i = 0; i < found->candidates.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    append_json_string(out, hasher::algorithm_info(found->candidates[i]).display_name);
  }
  out += "],\"source\":";
  append_json_string(out, encode_page_path(found->source));
  out += ",\"sourcePath\":";
  append_json_string(out, encode_page_path(found->source_path));
  out += ",\"line\":" + std::to_string(found->line) + "}";
  return out;
}

}  // namespace tarnvell::core
