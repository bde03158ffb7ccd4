/*
 * Converts between UTF-8 bytes and code points, and builds checking, repair and quoting on those
 * two steps. decodeUtf8 moves the caller's offset on by at least one byte per call, which is what
 * ends the loops that walk a text. A byte it cannot use yields the replacement character and a
 * step of one, while a genuine U+FFFD takes three bytes, so callers tell the two apart by how far
 * the offset moved.
 */
#include "engine/core/Text.h"

namespace engine {

// `at` must be below text.size(): the lead byte is read before any length is checked.
char32_t decodeUtf8(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    size_t length = 0;
    char32_t code = 0, minimum = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF. These
    // and stray continuation bytes leave the length at 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07, minimum = 0x10000;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return replacementCharacter;
    }
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) {
            // Steps over the lead byte alone, because the byte that broke the sequence may start a
            // character: E2 41 reads as U+FFFD, then 'A'.
            ++at;
            return replacementCharacter;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogate halves and values past U+10FFFF are not characters.
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        ++at;
        return replacementCharacter;
    }
    at += length;
    return code;
}

void appendUtf8(std::string& out, char32_t code) {
    // Without this, a surrogate would be written as three bytes that decodeUtf8 rejects.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = replacementCharacter;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t before = at;
        if (decodeUtf8(text, at) == replacementCharacter && at - before == 1 &&
            static_cast<unsigned char>(text[before]) >= 0x80)
            return false;
    }
    return true;
}

std::string validUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // A bad byte grows from one byte to three, so the spare 8 covers four of them before the
    // string must grow.
    out.reserve(text.size() + 8);
    for (size_t at = 0; at < text.size();) appendUtf8(out, decodeUtf8(text, at));
    return out;
}

std::string toUtf8(std::initializer_list<Char> characters) {
    std::string out;
    for (const Char c : characters) appendUtf8(out, c.code);
    return out;
}

namespace {

// Characters a terminal or a text view acts on rather than shows: the C1 controls (U+009B starts
// an escape sequence as ESC [ does), the marks that turn the direction of text (U+202E shows
// what follows backwards), and the line and paragraph separators.
bool isHiddenControl(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

}  // namespace

std::string printable(std::string_view text, size_t maxCharacters) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    size_t characters = 0;
    for (size_t at = 0; at < text.size();) {
        // Tested before decoding, so a text of exactly maxCharacters ends without the cut mark. An
        // escape counts as one character, however long it is written.
        if (characters == maxCharacters) {
            out += "... (" + std::to_string(text.size()) + " bytes)";
            break;
        }
        const size_t start = at;
        const char32_t code = decodeUtf8(text, at);
        // The \x escape shows the raw byte, not the decoded code: a lone 0xFF gives \xff rather
        // than U+FFFD.
        const auto first = static_cast<unsigned char>(text[start]);
        if (code == '\n')
            out += "\\n";
        else if (code == '\t')
            out += "\\t";
        else if (code == '\r')
            out += "\\r";
        else if (code < 0x20 || code == 0x7F || (code == replacementCharacter && at - start == 1 && first >= 0x80))
            out += std::string("\\x") + hex[first >> 4] + hex[first & 15];
        else if (isHiddenControl(code))
            out += std::string("\\u") + hex[(code >> 12) & 15] + hex[(code >> 8) & 15] + hex[(code >> 4) & 15] +
                   hex[code & 15];
        else
            out.append(text.substr(start, at - start));
        ++characters;
    }
    return out;
}

}  // namespace engine
