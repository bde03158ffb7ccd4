// UTF-8 text: the checks and repairs every piece of text from outside the game goes through, so
// a broken byte in a scene file or a script can never reach a JSON writer or cut a character in
// half in an error message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// One character of text: a Unicode code point.
struct Char {
    char32_t code = 0;
    friend bool operator==(Char a, Char b) { return a.code == b.code; }
    friend bool operator==(Char a, char c) { return a.code == static_cast<unsigned char>(c); }
};

// The code point that stands for a byte that is no part of a well-formed character.
inline constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes the character starting at `at` and moves `at` past it. A malformed or cut sequence
// reads as one replacement character of one byte.
char32_t decodeUtf8(std::string_view text, size_t& at);
void appendUtf8(std::string& out, char32_t code);

bool isValidUtf8(std::string_view text);
// The text with every malformed byte replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// Characters joined into UTF-8 text.
std::string toUtf8(std::initializer_list<Char> characters);

// Text from a file or a command line made fit to quote in a one-line error message: control
// characters and malformed bytes are written as \n, \t or \xNN, the C1 controls, the
// direction marks and the line separators as \uNNNN (U+009B as \u009b), and text longer than
// `maxCharacters` is cut at a character boundary and ends in "..." with its full length.
std::string printable(std::string_view text, size_t maxCharacters = 80);

}  // namespace engine
