// Reading the small text records of the practice games and the tour as a careful reader would:
// a byte-order mark, either line end, spaces round the words and blank lines are no part of a
// record, and the first line names the record and its layout ("darts tour 1"), which a newer
// version of the game may have raised.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game::practice {

// The record's lines, each trimmed, blank ones left out; the line numbers are kept for messages.
struct RecordLine {
    size_t number;  // 1 for the first line
    std::string text;
};
std::vector<RecordLine> recordLines(const std::string& text);
// The words of a line, split at runs of spaces and tabs.
std::vector<std::string> recordWords(const std::string& line);
// The layout number of a first line "HEADER N"; nothing when the line is not that.
std::optional<int32_t> recordLayout(const std::vector<RecordLine>& lines, const std::string& header);
// The profiles of a record after its first line: each a "profile NAME" line and the line of its
// figures after it, handed to `take(name, figures)`, which says what is wrong with the figures or
// nothing. Returns the first fault, naming its line ("line 4 repeats ANN"), or nothing.
using ProfileFigures = std::function<std::string(const std::string& name, const RecordLine& figures)>;
std::string readProfiles(const std::vector<RecordLine>& lines, const ProfileFigures& take);
// A whole number, perhaps with a sign, that fits in 32 bits.
std::optional<int32_t> recordNumber(const std::string& word);

}  // namespace game::practice
