// The pieces every export format shares, whatever it exports: CSV fields and rows, the HTML
// escape, and the one HTML document (its head, a table with the export's columns, its tail).
// Texts are written as received: no case change, no check that digests are hexadecimal.
// Pure functions and plain values; safe from any thread.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tarnvell::core {

// Quoted (with inner quotes doubled) only when the text holds a comma, a double quote, a line
// feed or a carriage return.
std::string csv_field(std::string_view text);

// The fields, each through csv_field, joined by commas, and a line feed.
void append_csv_row(std::string& out, std::initializer_list<std::string_view> fields);
// The same for a row whose width is known only at run time.
void append_csv_row(std::string& out, std::span<const std::string> fields);

// & < > " ' become entities; everything else is copied.
std::string html_escape(std::string_view text);

// One cell of an HTML row: its text, escaped, and set in <code> when it is a digest.
struct HtmlCell {
  std::string_view text;
  bool code = false;
};

// The exported HTML document: a fixed head with the table's column headers, a line per row,
// then the fixed tail.
class HtmlTable {
 public:
  explicit HtmlTable(std::initializer_list<std::string_view> headers);

  void row(std::initializer_list<HtmlCell> cells);

  std::string finish() &&;

 private:
  std::string out_;
};

}  // namespace tarnvell::core
