/*
 * Builds each JSON text the verification sends: a JsonWriter is filled key by key and then taken
 * as a string, so each function returns one complete document. The small switch helpers turn the
 * core's enums into the page's fixed ids, and names() writes algorithm lists by display name.
 * verify_listed_json, verdicts_json and verify_answer all index back into the same LoadedList by
 * entry number, so it must be the list that the verdicts and choices were made from. Paths pass
 * through encode_page_path, and free-text reasons pass through to_valid_utf8, before they are
 * written.
 */
#include "core/commands/verify_json.h"

#include <algorithm>

#include "core/commands/signature_json.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

// Digits after the decimal point for elapsedMs; for example, 12.3456 ms is written with three
// places.
constexpr int PLACES = 3;

// The display name from the algorithm table, used alike for candidates, chosen algorithms and
// verdict rows.
std::string_view name_of(hasher::HashAlgorithm algorithm) {
  return hasher::algorithm_info(algorithm).display_name;
}

void names(JsonWriter& json, std::span<const hasher::HashAlgorithm> algorithms) {
  json.begin_array();
  for (const hasher::HashAlgorithm algorithm : algorithms) {
    json.string(name_of(algorithm));
  }
  json.end_array();
}

// Each enumerator has its own id; a value outside them falls through to "gnu".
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
    case ListFormat::decimal:
      return "decimal";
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

// Each verdict maps to one page id; a value outside the enumerators is reported as "unreadable".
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
    case Verdict::unsupported:
      return "unsupported";
  }
  return "unreadable";
}

std::string verify_listed_json(const LoadedList& loaded, std::size_t offset, std::size_t count) {
  const auto& entries = loaded.list.entries;
  JsonWriter json;
  json.begin_object().key("kind").string("listed");
  json.key("list").string(encode_page_path(loaded.path));
  json.key("folder").string(encode_page_path(loaded.folder));
  json.key("offset").number(offset);
  json.key("entries").begin_array();
  // The end is clamped to the entry count, so a batch past the end is empty; for example, 250
  // entries with offset 200 and count 100 write entries 200 to 249.
  const std::size_t end = std::min(entries.size(), offset + count);
  for (std::size_t i = offset; i < end; ++i) {
    const ListEntry& entry = entries[i];
    json.begin_object();
    json.key("line").number(entry.line);
    json.key("path").string(encode_page_path(entry.path));
    json.key("expected").string(entry.expected);
    json.key("format").string(format_id(entry.format));
    json.key("source").string(source_id(entry.source));
    // Optional keys are left out rather than written as false or empty, which keeps each row
    // short.
    if (entry.lenient) {
      json.key("lenient").boolean(true);
    }
    json.key("candidates");
    names(json, entry.candidates);
    if (!entry.unsupported.empty()) {
      json.key("unsupported").string(entry.unsupported);
    }
    json.end_object();
  }
  json.end_array();
  json.key("unreadable").begin_array();
  // Unreadable lines ride only with the batch at offset 0, so they are sent once however many
  // batches follow; later batches carry an empty array.
  if (offset == 0) {
    for (const UnreadableLine& line : loaded.list.unreadable) {
      json.begin_object();
      json.key("line").number(line.line);
      json.key("reason").string(to_valid_utf8(line.reason));
      json.end_object();
    }
  }
  json.end_array().end_object();
  return json.take();
}

std::string verify_signatures_json(std::span<const SignatureCheck> checks) {
  JsonWriter json;
  json.begin_object().key("kind").string("signatures").key("checks");
  write_signature_checks(json, checks);
  json.end_object();
  return json.take();
}

std::string verdicts_json(const LoadedList& loaded, std::span<const EntryVerdict> verdicts) {
  JsonWriter json;
  // A sizing hint of 32 bytes for the wrapper plus about 120 per row; for example, 100 verdicts
  // reserve 12,032 bytes.
  json.reserve(32 + verdicts.size() * 120);
  json.begin_object().key("kind").string("verdicts").key("rows").begin_array();
  for (const EntryVerdict& verdict : verdicts) {
    json.begin_object();
    json.key("index").number(verdict.entry);
    json.key("verdict").string(verdict_id(verdict.verdict));
    // An unsupported verdict has no computed algorithm, so the list's own name is taken from the
    // entry; verdict.entry must be a valid index into loaded.list.entries.
    json.key("algorithm")
        .string(verdict.verdict == Verdict::unsupported
                    ? std::string_view(loaded.list.entries[verdict.entry].unsupported)
                    : name_of(verdict.algorithm));
    if (!verdict.actual.empty()) {
      json.key("actual").string(verdict.actual);
    }
    if (!verdict.reason.empty()) {
      json.key("reason").string(to_valid_utf8(verdict.reason));
    }
    json.end_object();
  }
  json.end_array().end_object();
  return json.take();
}

std::string verify_answer(const LoadedList& loaded, const VerifySummary& summary,
                          std::span<const SignatureCheck> signatures) {
  const VerifyCounts& counts = summary.counts;
  JsonWriter json;
  json.begin_object();
  // A partial summary is reported as cancelled; the counts still cover the entries done, with the
  // rest under notChecked.
  json.key("status").string(summary.partial ? "cancelled" : "completed");
  json.key("list").string(encode_page_path(loaded.path));
  json.key("entries").number(loaded.list.entries.size());
  json.key("unreadableLines").number(loaded.list.unreadable.size());
  json.key("ok").number(counts.ok);
  json.key("mismatch").number(counts.mismatch);
  json.key("missing").number(counts.missing);
  json.key("unreadable").number(counts.unreadable);
  json.key("notRegular").number(counts.not_regular);
  json.key("unsupported").number(counts.unsupported);
  json.key("notChecked").number(counts.not_checked);
  json.key("totalBytes").number(summary.bytes);
  json.key("elapsedMs").decimal(summary.elapsed_ms, PLACES);
  json.key("choices").begin_array();
  for (const AlgorithmChoice& choice : summary.choices) {
    json.begin_object();
    json.key("candidates");
    names(json, choice.candidates);
    json.key("chosen").string(name_of(choice.chosen));
    json.key("why").string(why_id(choice.why));
    // A nothing_to_try choice carries no entry, so line and path are written only for matched and
    // noneMatched, whose entry indexes the list.
    if (choice.why != ChoiceReason::nothing_to_try) {
      const ListEntry& entry = loaded.list.entries[choice.entry];
      json.key("line").number(entry.line);
      json.key("path").string(encode_page_path(entry.path));
    }
    json.end_object();
  }
  json.end_array();
  json.key("signatures");
  write_signature_checks(json, signatures);
  json.end_object();
  return json.take();
}

// A missing result is the JSON literal null, not an empty object.
std::string published_digest_json(const std::optional<PublishedDigest>& found) {
  if (!found) {
    return "null";
  }
  JsonWriter json;
  json.begin_object();
  json.key("hash").string(found->hex);
  json.key("candidates");
  names(json, found->candidates);
  json.key("source").string(encode_page_path(found->source));
  json.key("sourcePath").string(encode_page_path(found->source_path));
  json.key("line").number(found->line);
  json.end_object();
  return json.take();
}

}  // namespace tarnvell::core
