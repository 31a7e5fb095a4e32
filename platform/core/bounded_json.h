// JSON and CBOR from files and scripts, parsed with a nesting limit: copying, comparing and printing a value
// recurse, so a value nested thousands deep would overflow the stack long after the parse.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "platform/core/reflection.h"

namespace platform {

inline constexpr int kMaxJsonDepth = 128;

// "not valid JSON: ..." (or CBOR).
class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// "/the/path: nested deeper than 128 levels".
class JsonDepthError : public JsonError {
  public:
    using JsonError::JsonError;
};

Json parseBoundedJson(std::string_view text);
Json parseBoundedCbor(const std::uint8_t* data, std::size_t size);

}  // namespace platform
