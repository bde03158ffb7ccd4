// What the JSON library lets through or pays for dearly, checked on the text itself: nesting
// deeper than any file of ours needs (16 MB of "[" would otherwise build millions of arrays
// before failing), a key given twice in one object (the library keeps the last one silently),
// and bytes after the end of the value (the library stops at a NUL byte as if the text ended).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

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

// "line L, column C" of the byte at `offset` (both counted from 1).
std::string lineAndColumnAt(const std::string& text, size_t offset);

}  // namespace engine
