/*
 * Checks how the embedded asset table answers a request path. find_asset tries the exact path,
 * then the path plus .html, then the directory's index.html, and otherwise falls back to
 * /index.html. serve_asset decompresses the chosen Brotli bytes into a status, body, content type
 * and headers. The fixture compresses small texts at test time, so each expected body is the plain
 * string it began as.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/assets.h"

namespace tarnvell::config {
namespace {

// Compresses at quality 11 into a buffer sized at the encoder's bound plus 16 bytes. The encoder
// writes the real length back into size, and the vector is shrunk to it. A failed compression
// fails the calling test.
std::vector<std::uint8_t> brotli(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

class AssetTable : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> index_ = brotli("<!doctype html><title>index</title>");
  std::vector<std::uint8_t> about_ = brotli("<p>about page</p>");
  std::vector<std::uint8_t> docs_ = brotli("<p>docs index</p>");
  std::vector<std::uint8_t> script_ = brotli("export const x = 1;");
  // Bytes the decoder is expected to reject, so serving them must give an error rather than a
  // body.
  std::vector<std::uint8_t> corrupt_ = {0x1b, 0xff, 0x00};
  // Members initialise in declaration order, so the compressed vectors above are ready before this
  // table is built from them; declaring table_ first would read members not yet initialised.
  std::vector<Asset> table_ = {
      {"/index.html", index_},     {"/about.html", about_},
      {"/docs/index.html", docs_}, {"/assets/index-Ab12_-xY.js", script_},
      {"/broken.js", corrupt_},
  };
};

TEST_F(AssetTable, LooksUpExactPathThenHtmlThenDirectoryIndexThenTheDocument) {
  struct Case {
    std::string path;
    std::string expected;
  };

  // Traced examples: "/about" has no exact entry but "/about.html" exists; "/docs" and "/docs/"
  // both reach "/docs/index.html"; "/settings", a path climbing out with "..", a missing script
  // and the empty path all match nothing and take the document.
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/assets/index-Ab12_-xY.js", "/assets/index-Ab12_-xY.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},
      {"/settings", "/index.html"},
      {"/file", "/index.html"},
      {"/no/such/route", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"", "/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Asset* asset = find_asset(table_, c.path);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, c.expected);
  }
}

// Without /index.html the fallback has nowhere to land, so lookup gives null and serving gives
// 404.
TEST_F(AssetTable, ATableWithoutADocumentFindsNothingForUnknownPaths) {
  std::vector<Asset> no_index = {{"/about.html", about_}};
  EXPECT_EQ(find_asset(no_index, "/settings"), nullptr);
  EXPECT_EQ(serve_asset(no_index, "/settings", "csp").status, 404);
}

// The policy argument comes back as the first header of an HTML response only; the script response
// carries no policy header at all.
TEST_F(AssetTable, ServesDecompressedBytesWithTypeAndPolicyOnHtmlOnly) {
  AssetResponse page = serve_asset(table_, "/settings", "default-src 'self'");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<!doctype html><title>index</title>");
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  ASSERT_FALSE(page.headers.empty());
  EXPECT_EQ(page.headers[0], std::make_pair(std::string("Content-Security-Policy"),
                                            std::string("default-src 'self'")));

  AssetResponse script = serve_asset(table_, "/assets/index-Ab12_-xY.js", "csp");
  EXPECT_EQ(script.body, "export const x = 1;");
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  for (const auto& [name, value] : script.headers) {
    EXPECT_NE(name, "Content-Security-Policy");
  }
}

// The error body names the asset path that failed to decompress.
TEST_F(AssetTable, CorruptCompressedBytesAnswerAServerError) {
  AssetResponse broken = serve_asset(table_, "/broken.js", "csp");
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body, "Embedded asset /broken.js is corrupt");
}

TEST(ContentType, ChosenByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };

  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a.js", "text/javascript; charset=utf-8"},
      {"/assets/a.css", "text/css; charset=utf-8"},
      {"/favicon.ico", "image/x-icon"},
      {"/logo512.png", "image/png"},
      {"/icon.svg", "image/svg+xml"},
      {"/font.woff2", "font/woff2"},
      {"/noextension", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(content_type_for(c.path), c.type);
  }
}

}  // namespace
}  // namespace tarnvell::config
