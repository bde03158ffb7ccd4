/*
 * Breaks a text record into trimmed, numbered lines and words, and checks its first line, its
 * numbers and its profiles. recordLines comes first: recordLayout and readProfiles work on its
 * result, with the header at index 0. Bad text comes back as an empty optional or a message, for
 * the caller to act on.
 */
#include "game/practice/RecordText.h"

#include <charconv>
#include <set>

namespace game::practice {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::vector<RecordLine> recordLines(const std::string& whole) {
    const std::string text = whole.compare(0, 3, "\xEF\xBB\xBF") == 0 ? whole.substr(3) : whole;
    std::vector<RecordLine> lines;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        // Without a last line break find gives npos, which min turns into the text's end. Blank
        // lines are counted though left out: "a", a blank line and "b" give numbers 1 and 3.
        const size_t end = std::min(text.find('\n', at), text.size());
        ++number;
        size_t begin = at, last = end;
        while (begin < last && isSpace(text[begin])) ++begin;
        while (last > begin && isSpace(text[last - 1])) --last;
        if (last > begin) lines.push_back({number, text.substr(begin, last - begin)});
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> recordWords(const std::string& line) {
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
        while (at < line.size() && isSpace(line[at])) ++at;
        size_t end = at;
        while (end < line.size() && !isSpace(line[end])) ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<int32_t> recordNumber(const std::string& word) {
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character that is no digit, so "12x" leaves end short of last
    // and gives nothing; a number too large for 32 bits sets error.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string readProfiles(const std::vector<RecordLine>& lines, const ProfileFigures& take) {
    std::set<std::string> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(lines[i].number);
        const std::string& line = lines[i].text;
        if (line.rfind("profile ", 0) != 0) return where + " is not a profile's name";
        std::string name = line.substr(std::string("profile ").size());
        name.erase(0, name.find_first_not_of(" \t"));
        if (name.empty()) return where + " names no profile";
        if (!seen.insert(name).second) return where + " repeats " + name;
        // Steps onto the figures' line, so that the loop's own step reaches the next profile.
        // Profiles before a fault have already gone to take.
        if (++i >= lines.size()) return where + ": " + name + " has no figures";
        if (std::string fault = take(name, lines[i]); !fault.empty()) return fault;
    }
    return {};
}

std::optional<int32_t> recordLayout(const std::vector<RecordLine>& lines, const std::string& header) {
    // A blank line above the header makes its number 2, and the record is refused.
    if (lines.empty() || lines[0].number != 1) return std::nullopt;
    const std::vector<std::string> words = recordWords(lines[0].text);
    const std::vector<std::string> expected = recordWords(header);
    // The layout is the one extra word: "darts tour 1" has three against the header's two.
    if (words.size() != expected.size() + 1) return std::nullopt;
    for (size_t i = 0; i < expected.size(); ++i)
        if (words[i] != expected[i]) return std::nullopt;
    const std::optional<int32_t> layout = recordNumber(words.back());
    if (!layout || *layout < 1) return std::nullopt;
    return layout;
}

}  // namespace game::practice
