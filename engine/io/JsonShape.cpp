/*
 * Scans JSON text byte by byte, without building values, either to find problems the library would
 * not report or to find where the elements of one root array lie. Both scans step over strings
 * whole, so brackets, colons and commas inside quotes are not taken for structure. They track
 * nesting but do not validate: syntax errors are left to the library's parse. Offsets index the
 * text that was passed in, and lineAndColumnAt turns one into a place for a message.
 */
#include "engine/io/JsonShape.h"

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include "engine/core/Text.h"

namespace engine {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool endsToken(char c) {
    return isJsonSpace(c) || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"';
}

}  // namespace

std::optional<JsonShapeProblem> findJsonShapeProblem(const std::string& s, size_t maxDepth) {
    // One frame per open bracket. `expectKey` tells a key from a string value: it is set on "{"
    // and on each comma of an object, and cleared by the string that follows. `keys` stays empty
    // for an array.
    struct Frame {
        bool object;
        bool expectKey;
        std::set<std::string> keys;
    };
    std::vector<Frame> stack;
    std::optional<JsonShapeProblem> found;  // a problem reported once the library has read the text
    bool ended = false;                     // the whole value has been read
    const auto valueEnded = [&] { ended = ended || stack.empty(); };
    // A byte-order mark before the value is skipped, as the library skips it.
    for (size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; i < s.size();) {
        const char c = s[i];
        if (isJsonSpace(c)) {
            ++i;
            continue;
        }
        if (ended) {
            if (!found) found = JsonShapeProblem{i, "bytes after the end of the JSON value", false};
            return found;
        }
        switch (c) {
            case '{':
            case '[':
                // With the limit of 64, 64 brackets may be open and the 65th is refused. This
                // returns at once, even when a repeated key is already in `found`, because the
                // depth has to be known before the parse.
                if (stack.size() >= maxDepth)
                    return JsonShapeProblem{i, "nested deeper than " + std::to_string(maxDepth) + " levels", true};
                stack.push_back({c == '{', c == '{', {}});
                ++i;
                break;
            case '}':
            case ']':
                if (stack.empty()) return found;  // not JSON: the library says where
                stack.pop_back();
                ++i;
                valueEnded();
                break;
            case ',':
                if (!stack.empty() && stack.back().object) stack.back().expectKey = true;
                ++i;
                break;
            case ':':
                ++i;
                break;
            case '"': {
                const size_t start = i++;
                bool escaped = false;
                while (i < s.size() && s[i] != '"') {
                    if (s[i] == '\\') {
                        escaped = true;
                        ++i;
                    }
                    ++i;
                }
                if (i >= s.size()) return found;  // cut short: the library says where
                ++i;
                if (!stack.empty() && stack.back().object && stack.back().expectKey) {
                    stack.back().expectKey = false;
                    // `i` is now one past the closing quote: for "ab" starting at 0 it is 4, so
                    // the key is the 2 bytes from 1.
                    std::string key = s.substr(start + 1, i - start - 2);
                    // "\u0061" is the key "a": escapes are compared as what they stand for.
                    if (escaped) {
                        try {
                            key = nlohmann::json::parse(s.substr(start, i - start)).get<std::string>();
                        } catch (const nlohmann::json::exception&) {
                            return found;
                        }
                    }
                    // The insert comes first in the condition so that keys go on being recorded,
                    // while `found` keeps the earliest repeat.
                    if (!stack.back().keys.insert(key).second && !found)
                        found = JsonShapeProblem{
                            start, "the key \"" + printable(key, 40) + "\" a second time in one object", false};
                } else {
                    valueEnded();
                }
                break;
            }
            default:
                // A number, true, false or null (or bytes the library refuses), NUL bytes included.
                while (i < s.size() && !endsToken(s[i])) ++i;
                valueEnded();
        }
    }
    return found;
}

std::string lineAndColumnAt(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// For {"a":[1,2]} and the key a, `open` is 5, `close` is 9 and the elements are [6,7) and [8,9).
// The scan stops at the array's closing bracket, so nothing after it is looked at.
std::optional<JsonArraySpans> findRootArray(const std::string& text, std::string_view key) {
    size_t depth = 0;
    std::string_view lastString;  // the last string read in the root object
    bool underKey = false;        // the key just read, followed by its ":", is `key`
    std::optional<JsonArraySpans> found;
    size_t elementStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '"': {
                const size_t start = i + 1;
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                if (depth == 1) lastString = std::string_view(text).substr(start, i - start);
                break;
            }
            case ':':
                if (depth == 1) underKey = lastString == key;
                break;
            case '{':
            case '[':
                if (depth == 0 && c != '{') return std::nullopt;
                if (depth == 1 && !found && underKey && c == '[') {
                    found = JsonArraySpans{i, 0, {}};
                    elementStart = i + 1;
                }
                ++depth;
                break;
            case '}':
            case ']':
                if (depth == 0) return std::nullopt;
                --depth;
                // A `close` of 0 means the array is still open: its real closing bracket cannot be
                // at offset 0, since the root's brace comes before it.
                if (depth == 1 && found && found->close == 0) {
                    found->close = i;
                    // "[]" and "[ ]" hold nothing, not one empty element.
                    const bool empty = found->elements.empty() && text.find_first_not_of(" \t\n\r", elementStart) == i;
                    if (!empty) found->elements.emplace_back(elementStart, i);
                    return found;
                }
                break;
            case ',':
                // Depth 2 inside the found array means a comma between its elements; commas inside
                // an element lie deeper.
                if (depth == 2 && found && found->close == 0) {
                    found->elements.emplace_back(elementStart, i);
                    elementStart = i + 1;
                }
                if (depth == 1) underKey = false;
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace engine
