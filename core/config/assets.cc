/*
 * Serves the embedded web document. find_asset resolves a request path against the table through a
 * chain of exact lookups. decompress_asset inflates the chosen entry's Brotli bytes, and
 * serve_asset joins the result into a status, content type, body and headers. content_type_for
 * decides by the resolved asset's path suffix. Every lookup is a linear scan of the table.
 */
#include "core/config/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace tarnvell::config {
namespace {

// The paths are compared whole and case-sensitively; with duplicate paths, the earlier entry wins.
const Asset* find_exact(std::span<const Asset> table, std::string_view path) {
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const Asset& asset) { return asset.path == path; });
  return it == table.end() ? nullptr : &*it;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// For example, "/settings/" misses exactly and as "/settings/.html", then loses one trailing slash
// and finds "/settings/index.html"; "/" strips to "" and so tries "/index.html".
const Asset* find_asset(std::span<const Asset> table, std::string_view path) {
  std::string wanted(path);
  if (const Asset* asset = find_exact(table, wanted)) {
    return asset;
  }
  if (const Asset* asset = find_exact(table, wanted + ".html")) {
    return asset;
  }
  std::string directory_index = wanted;
  if (!directory_index.empty() && directory_index.back() == '/') {
    directory_index.pop_back();
  }
  if (const Asset* asset = find_exact(table, directory_index + "/index.html")) {
    return asset;
  }
  return find_exact(table, "/index.html");
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };

  static constexpr std::array<Type, 14> TYPES = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  // The first suffix in table order wins, and matching is case-sensitive, so ".HTML" falls to
  // application/octet-stream.
  for (const Type& type : TYPES) {
    if (ends_with(path, type.extension)) {
      return type.content_type;
    }
  }
  return "application/octet-stream";
}

Result<std::string> decompress_asset(const Asset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) {
    return fail("Failed to create the Brotli decoder");
  }
  std::string out;
  const std::uint8_t* next_in = asset.brotli.data();
  size_t available_in = asset.brotli.size();
  // Output goes through a 64 KiB buffer, and whatever each call produced is appended. The loop
  // runs only while the decoder wants more room, so it stops on success, on an error, or on a
  // request for more input.
  std::array<std::uint8_t, 64 * 1024> buffer{};
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    size_t available_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // The state is freed before the check, so it is released on every path. A result other than
  // success means an error or a truncated stream, because all input was given up front. Success
  // with input left over means trailing bytes. Either way, the asset is reported as corrupt.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
    return fail("Embedded asset " + std::string(asset.path) + " is corrupt");
  }
  return out;
}

AssetResponse serve_asset(std::span<const Asset> table, std::string_view path,
                          std::string_view csp) {
  AssetResponse response;
  const Asset* asset = find_asset(table, path);
  // Only reached when the table lacks "/index.html", since find_asset falls back to it otherwise.
  if (asset == nullptr) {
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "Not found";
    return response;
  }
  auto body = decompress_asset(*asset);
  if (!body) {
    response.status = 500;
    response.content_type = "text/plain; charset=utf-8";
    response.body = body.error();
    return response;
  }
  response.body = std::move(*body);
  response.content_type = std::string(content_type_for(asset->path));
  // The policy is chosen from the resolved asset's path, so a client-side route served as
  // index.html still gets it.
  if (ends_with(asset->path, ".html")) {
    response.headers.emplace_back("Content-Security-Policy", std::string(csp));
  }
  // Hashed asset names never change content, so the view may keep them; the page itself
  // must be asked for again so a new build is picked up.
  response.headers.emplace_back("Cache-Control", asset->path.starts_with("/assets/")
                                                     ? "max-age=31536000, immutable"
                                                     : "no-cache");
  return response;
}

}  // namespace tarnvell::config
