// JSON text written straight into a string: the one string escaper and the one writer of every
// message, answer and exported JSON file the program makes. Written by hand rather than through a
// document tree, because a folder of 100,000 tiny files makes as many rows and building them
// costs the processors that hash.
//
// Strings go in as valid UTF-8 (display and page forms are); only the quote, the backslash and
// the control characters are escaped, so the page and every JSON reader get the text back as it
// was. A writer is a plain value: one per message, on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvell {

// Appends `text` as a JSON string: '"' and '\' escaped, \b \f \n \r \t by their letters, the
// other control characters as \u00XX, everything else as it is.
void append_json_string(std::string& out, std::string_view text);

std::string json_string(std::string_view text);

// Places the commas, the colons and, indented, the line breaks; the caller opens and closes what
// it writes and names each member of an object with key() before its value.
//
//   JsonWriter json;
//   json.begin_object().key("done").number(3).key("names").begin_array().string("a").end_array();
//   json.end_object().take();  // {"done":3,"names":["a"]}
class JsonWriter {
 public:
  enum class Layout {
    compact,   // no white space at all
    indented,  // two spaces a level, ": " after a key, "[]" and "{}" when empty
  };

  explicit JsonWriter(Layout layout = Layout::compact) : layout_(layout) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& number(std::uint64_t value);
  // With `places` digits after the point ("12.500" for 3), or null when `value` is not finite.
  JsonWriter& decimal(double value, int places);
  JsonWriter& boolean(bool value);
  JsonWriter& null();

  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // The text so far; whole once every container is closed.
  std::string take() { return std::move(out_); }

 private:
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);
  // The separator and line break that go before a value or a key.
  void start_element();
  void line_break();

  Layout layout_;
  std::string out_;
  // One entry per open container: whether it holds an element yet.
  std::vector<char> filled_;
  bool after_key_ = false;
};

}  // namespace tarnvell
