// The web document compiled into the program: a constant table of (path, Brotli bytes) that
// the build generates from dist/, its lookup with the client-side-route fallbacks, and the
// answer the private scheme gives for a path. Pure functions over immutable data: safe from
// any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnvell/result.h"

namespace tarnvell::config {

struct Asset {
  std::string_view path;                 // with a leading slash, e.g. "/index.html"
  std::span<const std::uint8_t> brotli;  // the file's bytes, Brotli-compressed
};

// The generated table of the embedded web document.
std::span<const Asset> embedded_assets();

// The exact path, then path + ".html", then path + "/index.html", then "/index.html", so every
// client-side route loads the document. Answers nullptr only when the table has no index.
const Asset* find_asset(std::span<const Asset> table, std::string_view path);

std::string_view content_type_for(std::string_view path);

Result<std::string> decompress_asset(const Asset& asset);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// What the scheme answers for `path`: the decompressed asset with its content type, and the
// content-security policy on every HTML answer.
AssetResponse serve_asset(std::span<const Asset> table, std::string_view path,
                          std::string_view csp);

}  // namespace tarnvell::config
