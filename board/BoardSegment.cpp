#include "board/BoardSegment.h"

#include "board/BoardConstants.h"
#include "engine/core/Checked.h"

#include <string>

namespace board {

using namespace engine;

std::vector<FieldInfo> BoardSegment::serializedFields() {
    return {field("score", &BoardSegment::score), field("multiplier", &BoardSegment::multiplier)};
}

namespace {
// A ring letter matches only when it is exactly one character and that character is the name's.
bool isLetter(std::string_view letter, Char c) {
    const String text(letter);
    return text.Length() == 1 && text[0] == c;
}
}  // namespace

void BoardSegment::Awake() {
    gameObject()->setTag(std::string(segmentTag));
    const String name = gameObject()->name();

    // An error below ends start-up where it happens: the tag (and the multiplier, when the
    // letter was read) stay, the score stays 0.
    const Char ring = name[0];
    if (isLetter(singleLetter, ring))
        multiplier = 1;
    else if (isLetter(doubleLetter, ring))
        multiplier = 2;
    else if (isLetter(tripleLetter, ring))
        multiplier = 3;

    const std::string numberText = name.Length() < 3 ? toUtf8({name[1]}) : toUtf8({name[1], name[2]});
    score = checkedMul(parseInt(numberText), multiplier);
}

}  // namespace board
