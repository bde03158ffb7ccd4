// What the JSON library lets through or pays for dearly, checked on the text itself: nesting
// deeper than any file of ours needs (16 MB of "[" would otherwise build millions of arrays
// before failing), a key given twice in one object (the library keeps the last one silently),
// and bytes after the end of the value (the library stops at a NUL byte as if the text ended).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

inline constexpr size_t maxJsonDepth = 64;

struct JsonShapeProblem {
    size_t offset;       // the byte the problem starts at
    std::string what;    // e.g. "the key \"name\" a second time in one object"
    bool beforeParsing;  // true for nesting: report it before the library reads the text
};

// The first problem in `text`, or nothing. The scan is lenient where the text is not JSON at
// all: the library's own error tells where, once it reads the text.
std::optional<JsonShapeProblem> findJsonShapeProblem(const std::string& text, size_t maxDepth = maxJsonDepth);

// Where the array under `key` of the root object lies in `text`, and each of its elements, so
// that a large document can be parsed an element at a time. Nothing when the root is not an
// object holding an array under that key (spelt without escapes). Meant for a text that
// findJsonShapeProblem passes; in one that is not JSON the spans mean little, and parsing them
// fails.
struct JsonArraySpans {
    size_t open = 0, close = 0;                       // the array's "[" and "]"
    std::vector<std::pair<size_t, size_t>> elements;  // [begin, end) of each, the space around it too
};
std::optional<JsonArraySpans> findRootArray(const std::string& text, std::string_view key);

// "line L, column C" of the byte at `offset` (both counted from 1).
std::string lineAndColumnAt(const std::string& text, size_t offset);

}  // namespace engine
