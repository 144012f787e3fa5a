/*
 * Implements the escaper and the writer declared in the header. append_json_string copies runs
 * that need no escape whole and escapes the bytes between them one at a time. Every JsonWriter
 * value and key goes through start_element, which reads the filled_ stack to decide on a comma
 * and, when indented, a line break. open pushes a slot onto filled_ and close pops it, so the
 * depth of the stack is the indent level; after_key_ lets the value after a key skip the
 * separator. Calls must open and close in the order the JSON nests.
 */
#include "tarnvell/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarnvell {
namespace {

constexpr char HEX[] = "0123456789abcdef";

// The cast keeps bytes 0x80 and above, which are parts of multibyte UTF-8, from reading as
// negative and so as below 0x20.
bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Start of the run not yet copied. Each escape flushes text[plain, i) and moves plain past the
  // escaped byte.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!needs_escape(c)) {
      continue;
    }
    // Runs without anything to escape, nearly every name, go over in one piece.
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\u00";
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0F];
      }
    }
  }
  // The tail after the last escape, or the whole text when nothing needed escaping.
  out.append(text.substr(plain));
  out += '"';
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

void JsonWriter::line_break() {
  out_ += '\n';
  // This runs after the push or pop, so the indent is two spaces per container still open; a
  // member of the outermost container gets two spaces.
  out_.append(2 * filled_.size(), ' ');
}

// A value right after its key needs no separator, because key already placed it, and at top level
// there is nothing to separate. Otherwise a comma goes before every element but the first, and the
// container is marked as filled.
void JsonWriter::start_element() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (filled_.empty()) {
    return;
  }
  if (filled_.back()) {
    out_ += ',';
  }
  filled_.back() = 1;
  if (layout_ == Layout::indented) {
    line_break();
  }
}

JsonWriter& JsonWriter::open(char bracket) {
  start_element();
  out_ += bracket;
  filled_.push_back(0);
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  // The flag is read before popping, so an empty container closes as [] or {} with no line break.
  // The pop comes before line_break so the closing bracket lines up with its opener.
  const bool filled = filled_.back() != 0;
  filled_.pop_back();
  if (filled && layout_ == Layout::indented) {
    line_break();
  }
  out_ += bracket;
  return *this;
}

JsonWriter& JsonWriter::begin_object() { return open('{'); }

JsonWriter& JsonWriter::end_object() { return close('}'); }

JsonWriter& JsonWriter::begin_array() { return open('['); }

JsonWriter& JsonWriter::end_array() { return close(']'); }

JsonWriter& JsonWriter::key(std::string_view name) {
  start_element();
  append_json_string(out_, name);
  out_ += layout_ == Layout::indented ? ": " : ":";
  // This makes the next value skip the comma and line break, so it stays on the key's line.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  start_element();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  start_element();
  // 24 bytes hold the 20 digits of the largest uint64_t, 18446744073709551615.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
  return *this;
}

JsonWriter& JsonWriter::decimal(double value, int places) {
  if (!std::isfinite(value)) {
    return null();
  }
  start_element();
  char buffer[64];
  // snprintf returns the full length it needed even when the buffer was too small.
  const int written = std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
  if (written < 0) {
    out_ += "null";
    return *this;
  }
  const auto length = static_cast<std::size_t>(written);
  if (length < sizeof buffer) {
    out_.append(buffer, length);
  } else {
    // Far beyond any duration or rate: printed again at its whole length.
    const std::size_t start = out_.size();
    // Resizes one byte extra for the NUL that snprintf writes, then trims it. For 1e300 with 0
    // places this gives 301 digits.
    out_.resize(start + length + 1);
    std::snprintf(out_.data() + start, length + 1, "%.*f", places, value);
    out_.resize(start + length);
  }
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  start_element();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  start_element();
  out_ += "null";
  return *this;
}

}  // namespace tarnvell
