/*
 * Turns a hit into its two written forms and reads such text back. The name of a valid scoring hit
 * parses to the same hit, but a label may not: "5" and "25" have no ring letter, so parseArea
 * refuses them.
 */
#include "board/AreaHit.h"

#include <charconv>

namespace board {

std::string AreaHit::label() const {
    if (missed()) return "MISS";
    if (number == bullNumber) return multiplier == 2 ? "BULL" : "25";
    const std::string digits = std::to_string(number);
    return multiplier == 3 ? "T" + digits : multiplier == 2 ? "D" + digits : digits;
}

std::string AreaHit::name() const {
    // A miss with multiplier 0 comes out as "S0", which parseArea refuses.
    return std::string(multiplier == 3 ? "T" : multiplier == 2 ? "D" : "S") + std::to_string(number);
}

std::optional<AreaHit> parseArea(std::string_view text) {
    if (text == "BULL" || text == "bull") return AreaHit{bullNumber, 2};
    if (text.size() < 2 || text.size() > 3) return std::nullopt;
    int32_t multiplier = 0;
    switch (text[0]) {
        case 'S':
        case 's':
            multiplier = 1;
            break;
        case 'D':
        case 'd':
            multiplier = 2;
            break;
        case 'T':
        case 't':
            multiplier = 3;
            break;
        default:
            return std::nullopt;
    }
    const std::string_view digits = text.substr(1);
    // from_chars would take leading zeros, so "S05" and "D0" are stopped here.
    if (digits[0] == '0') return std::nullopt;
    int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first non-digit without an error: "T2x" yields 2, and only the end
    // test refuses it.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!((number >= 1 && number <= 20) || (number == bullNumber && multiplier < 3))) return std::nullopt;
    return AreaHit{number, multiplier};
}

}  // namespace board
