// Result<T>: a value or the error text a user would read. Failures that are expected travel
// as values through this alias, in the engine and in the core alike; switching to std::expected
// later is this one edit.
#pragma once

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace tarnvell {

template <class T>
using Result = tl::expected<T, std::string>;

using Failure = tl::unexpected<std::string>;

inline Failure fail(std::string message) { return Failure(std::move(message)); }

}  // namespace tarnvell
