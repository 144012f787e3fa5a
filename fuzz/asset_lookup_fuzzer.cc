// The private scheme's lookup and answer for any request path. A table shaped like the shipped
// one (its 22 paths, plus a page and a folder index to reach every fallback, plus one corrupt
// entry) is compressed once at start; each entry's content names its path.
//
// Whatever the path (dot segments, encoded bytes, NULs, no leading slash), the answer must be
// an entry of the table, reached only by the exact path or one of the fallbacks; the body must
// be that entry's own content; the security policy must come with every HTML answer and only
// with those. A table without an index may answer nothing, and then the scheme says 404.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/assets.h"

namespace {

using namespace tarnvell::config;

constexpr std::string_view CSP = "default-src 'self'";

constexpr std::string_view PATHS[] = {
    "/index.html",
    "/favicon.ico",
    "/logo512.png",
    "/assets/index-CmjKH7mk.js",
    "/assets/TextHashPage-YgeHJ2rN.js",
    "/assets/SettingsPage-OMkd0lij.js",
    "/assets/AboutPage-02My7q0m.js",
    "/assets/de-B3twzl_0.js",
    "/assets/es-DjlXNBZZ.js",
    "/assets/fr-CRhxANk0.js",
    "/assets/it-Dlf40_2Y.js",
    "/assets/ja-CXrEA-EU.js",
    "/assets/nl-DKqDxjZR.js",
    "/assets/pt-1kkKro-o.js",
    "/assets/ru-DNstgggB.js",
    "/assets/tr-Bieu_mnb.js",
    "/assets/uk-DsZuZV7r.js",
    "/assets/react-BqT2u9xa.js",
    "/assets/kit-Cw81-zQe.js",
    "/assets/kit-D0cXk3_1.css",
    "/assets/router-Bn5v7WqL.js",
    "/assets/modulepreload-polyfill-B5Qt9EMX.js",
    // Not shipped: they reach the ".html" and "/index.html" fallbacks.
    "/licence.html",
    "/guide/index.html",
};

constexpr std::string_view CORRUPT_PATH = "/broken.js";
const std::uint8_t CORRUPT_BYTES[] = {0xff, 0x00, 0x13, 0x37};

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_asset_lookup: %s\n", what);
    std::abort();
  }
}

std::string content_of(std::string_view path) { return "content of " + std::string(path); }

struct Tables {
  std::vector<std::vector<std::uint8_t>> compressed;
  std::vector<Asset> full;
  std::vector<Asset> without_index;

  Tables() {
    compressed.reserve(std::size(PATHS));
    for (std::string_view path : PATHS) {
      const std::string content = content_of(path);
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()));
      std::size_t out_size = out.size();
      require(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_DEFAULT_MODE, content.size(),
                                    reinterpret_cast<const std::uint8_t*>(content.data()),
                                    &out_size, out.data()) == BROTLI_TRUE,
              "Brotli could not compress a fixture");
      out.resize(out_size);
      compressed.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < std::size(PATHS); ++i) {
      full.push_back(Asset{PATHS[i], compressed[i]});
      if (PATHS[i] != "/index.html") {
        without_index.push_back(full.back());
      }
    }
    full.push_back(Asset{CORRUPT_PATH, CORRUPT_BYTES});
    without_index.push_back(full.back());
  }
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

bool in_table(std::span<const Asset> table, const Asset* asset) {
  return asset >= table.data() && asset < table.data() + table.size();
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool has_exact(std::span<const Asset> table, std::string_view path) {
  for (const Asset& asset : table) {
    if (asset.path == path) {
      return true;
    }
  }
  return false;
}

void check(std::span<const Asset> table, std::string_view path) {
  const Asset* asset = find_asset(table, path);
  const AssetResponse response = serve_asset(table, path, CSP);
  if (asset == nullptr) {
    require(!has_exact(table, "/index.html"), "nothing found although the table has an index");
    require(response.status == 404 && response.body == "Not found", "a miss is not a 404");
    return;
  }
  require(in_table(table, asset), "the answer is not an entry of the table");
  if (has_exact(table, path)) {
    require(asset->path == path, "an exact path answered another entry");
  }
  std::string folder(path);
  if (!folder.empty() && folder.back() == '/') {
    folder.pop_back();
  }
  const std::string_view found = asset->path;
  require(found == path || found == std::string(path) + ".html" ||
              found == folder + "/index.html" || found == "/index.html",
          "the answer is neither the path nor one of its fallbacks");

  if (found == CORRUPT_PATH) {
    require(response.status == 500, "a corrupt entry was served");
    return;
  }
  require(response.status == 200, "an entry was not served");
  require(response.body == content_of(found), "the body is not the entry's content");
  bool has_policy = false;
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Security-Policy") {
      require(value == CSP, "the policy was altered");
      has_policy = true;
    }
  }
  require(has_policy == ends_with(found, ".html"), "the policy is not on exactly the HTML answers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  check(tables().full, path);
  check(tables().without_index, path);
  return 0;
}
