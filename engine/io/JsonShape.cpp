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
                    std::string key = s.substr(start + 1, i - start - 2);
                    // "\u0061" is the key "a": escapes are compared as what they stand for.
                    if (escaped) {
                        try {
                            key = nlohmann::json::parse(s.substr(start, i - start)).get<std::string>();
                        } catch (const nlohmann::json::exception&) {
                            return found;
                        }
                    }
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

}  // namespace engine
