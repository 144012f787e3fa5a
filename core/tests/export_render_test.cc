/*
 * Pins the export renderers byte for byte against golden files under TARNVELL_GOLDEN_DIR. The
 * hash-list renderers are called directly, and the verify-report renderings are reached through
 * find_export_format. Each is given an empty input and a mixed one full of the characters each
 * format must escape. Smaller tests spell out one ordinary row per format and the fixed size of
 * the empty HTML document. Two more test the CSV field and HTML escaping helpers on their own.
 */
#include "core/export/export_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/export/export_document.h"
#include "core/export/export_formats.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using hasher::HashResult;

// The golden files were written by an independent script (Python's json and html modules for
// the JSON and HTML escapes, the HTML head typed line by line); they are compared byte for byte.
const std::vector<HashResult> MIXED = {
    {"SHA-256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"a,b", "abc"},
    {"say \"hi\"", "0f"},
    {"<b>", "x&y'z"},
    {"tab\there\x01\x1f\x7f", "line\nfeed\rcr\b\f"},
    {"Pr\xC3\xBC"
     "fsumme \xE2\x9C\x93 / slash",
     "\xC3\x84\xC3\x96"},
    {"has space", "back\\slash"},
};

// Pairs a golden file's extension with the hash-list renderer that must reproduce it.
struct Rendering {
  const char* extension;
  std::string (*render)(std::span<const HashResult>);
};

const Rendering RENDERINGS[] = {
    {"csv", &render_csv},
    {"json", &render_json},
    {"html", &render_html},
    {"txt", &render_text},
};

TEST(ExportRender, EveryFormatMatchesItsGoldenFileByteForByte) {
  const std::vector<HashResult> empty;
  // Each list is named by its golden files' stem, so the files read are empty.csv, mixed.json and
  // so on.
  for (const auto& [name, list] : {std::pair{"empty", &empty}, std::pair{"mixed", &MIXED}}) {
    for (const Rendering& rendering : RENDERINGS) {
      const std::string golden =
          std::string(TARNVELL_GOLDEN_DIR) + "/" + name + "." + rendering.extension;
      SCOPED_TRACE(golden);
      EXPECT_EQ(rendering.render(*list), testing::read_file(golden));
    }
  }
}

// Returns count copies of text; times("ab", 64) gives the 128-character expected digest of the
// SHA-512 row below.
std::string times(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

// A verified list's report: every verdict, a name that is not UTF-8, and the characters each
// format must escape. Its golden files come from the same kind of independent script (Python's csv
// and json modules, the entities and the head typed by hand).
const std::vector<ReportRow> REPORT = {
    {1, "photos/a.jpg", "SHA-256", ReportVerdict::ok,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", std::nullopt},
    {2, "a,b \"quoted\".txt", "MD5", ReportVerdict::mismatch, "900150983cd24fb0d6963f7d28e17f72",
     "d41d8cd98f00b204e9800998ecf8427e", std::nullopt},
    {4, "r\xe9sum\xe9 <x>&y's", "SHA-256", ReportVerdict::missing,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", std::nullopt,
     "No such file or directory (os error 2)"},
    {5, "locked", "BLAKE3", ReportVerdict::unreadable,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", std::nullopt,
     "Permission denied (os error 13)"},
    {6, "dev/pipe", "CRC32", ReportVerdict::not_regular, "0a1b2c3d", std::nullopt, "Named pipe"},
    {7, "later.iso", "SHA-512", ReportVerdict::not_checked, times("ab", 64), std::nullopt,
     std::nullopt},
    {18446744073709551615u, "two\nlines\ttab \xE2\x9C\x93", "XXH3-64", ReportVerdict::mismatch,
     "0F", "0123456789abcdef", "say \"hi\", \\ back\x01"},
};

TEST(ExportRender, EveryFormatOfAReportMatchesItsGoldenFileByteForByte) {
  const std::vector<ReportRow> empty;
  for (const auto& [name, rows] :
       {std::pair{"report-empty", &empty}, std::pair{"report-mixed", &REPORT}}) {
    for (const char* id : {"csv", "json", "html", "txt"}) {
      const std::string golden = std::string(TARNVELL_GOLDEN_DIR) + "/" + name + "." + id;
      SCOPED_TRACE(golden);
      // All four ids are known formats, which the dereference of the pointer find_export_format
      // returns relies on.
      EXPECT_EQ(find_export_format(id)->report(*rows), testing::read_file(golden));
    }
  }
}

TEST(ExportRender, OneOrdinaryRowInEachFormat) {
  const std::vector<HashResult> one = {{"SHA-256", "abc"}};
  EXPECT_EQ(render_csv(one), "SHA-256,abc\n");
  EXPECT_EQ(render_text(one), "SHA-256: abc\n");
  EXPECT_EQ(render_json(one),
            "[\n  {\n    \"type\": \"SHA-256\",\n    \"hash\": \"abc\"\n  }\n]\n");
  const std::string html = render_html(one);
  // Only the row is matched, at six spaces of indentation and just before the tbody closes, since
  // the head is fixed text pinned by the golden files.
  EXPECT_NE(html.find("\n      <tr><td>SHA-256</td><td><code>abc</code></td></tr>\n</tbody>\n"),
            std::string::npos);
}

TEST(ExportRender, EmptyHtmlIsTheHeadOf567BytesAndTheTailOf34) {
  const std::string html = render_html({});
  // The empty document is the head and the tail alone: 567 + 34 = 601 bytes.
  ASSERT_EQ(html.size(), 567u + 34u);
  EXPECT_TRUE(html.ends_with("<tbody>\n</tbody>\n</table>\n</body>\n</html>\n"));
  // The tail runs from </tbody> to </html>, 34 bytes with 4 line breaks; <tbody> ends the head,
  // which has 21 line breaks.
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), 21 + 4);
}

TEST(CsvField, QuotesOnlyForCommaQuoteLineFeedAndCarriageReturn) {
  struct Case {
    std::string in;
    std::string out;
  };

  // Only a comma, a double quote, LF or CR forces quoting, and a quote inside is doubled; an empty
  // field stays empty, and spaces, tabs and UTF-8 pass untouched.
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"has space", "has space"},
      {"tab\there", "tab\there"},
      {"\xC3\xA4\xC3\xB6", "\xC3\xA4\xC3\xB6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(csv_field(c.in), c.out);
  }
}

TEST(HtmlEscape, ReplacesTheFiveMarkupCharactersOnly) {
  EXPECT_EQ(html_escape("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
  // An existing entity is escaped again, so &amp; becomes &amp;amp;: the input is treated as text,
  // not markup.
  EXPECT_EQ(html_escape("a/b \xC3\xA4 &amp;"), "a/b \xC3\xA4 &amp;amp;");
}

}  // namespace
}  // namespace tarnvell::core
