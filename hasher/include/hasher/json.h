// JSON reading and writing of the engine's records (target tarnvell_hasher_json).
//
// Decoders never throw: a malformed value becomes the error text that the command layer reports
// as an argument error. Stateless; safe from any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hasher/catalogue.h"
#include "hasher/engine.h"
#include "tarnvell/result.h"

namespace tarnvell::hasher {

// An object of catalogue keys (absent false, unknown ignored) or an array of at most 19 booleans in
// declaration order. Errors: `invalid type: string "true", expected a boolean`,
// `invalid length 20, expected fewer elements in array`, `invalid type: integer `5`, expected
// struct HashOptions`.
Result<HashOptions> decode_hash_options(const nlohmann::json& value);
Result<HashOptions> parse_hash_options(std::string_view json_text);

// An object with string fields `type` and `hash` (other keys ignored) or a [type, hash] array.
// Errors: "missing field `type`", `invalid type: integer `1`, expected a string`,
// "invalid length 1, expected struct HashResult with 2 elements", `invalid type: null, expected
// struct HashResult`.
Result<HashResult> decode_hash_result(const nlohmann::json& value);
Result<HashResult> parse_hash_result(std::string_view json_text);

// An array of HashResult; an element's error is reported as is.
Result<std::vector<HashResult>> decode_hash_results(const nlohmann::json& value);

// {"type": ..., "hash": ...} in that field order, and arrays of them.
nlohmann::ordered_json to_json(const HashResult& result);
nlohmann::ordered_json to_json(const std::vector<HashResult>& results);

// {"bytesProcessed":N,"totalBytes":N,"percentage":F}; the percentage always has a fraction.
std::string progress_json(const HashProgress& progress);

// How an error text names a JSON value it did not expect. Every argument error takes its words
// from describe_json_value, in one of three forms:
// - json_type: the bridge's words, the value's JSON type: "number", "string", "array", "object".
// - json_type_or_number: the same, but a number shows itself ("-1", "2.5"); for integer arguments,
//   where the value says more than its type.
// - reader: the record decoders' words, "invalid type: <this>, expected ...": "integer `5`",
//   "floating point `0.5`", "boolean `true`", "string \"md5\"", "null", "sequence", "map".
enum class JsonWording { json_type, json_type_or_number, reader };

std::string describe_json_value(const nlohmann::json& value, JsonWording wording);

}  // namespace tarnvell::hasher
