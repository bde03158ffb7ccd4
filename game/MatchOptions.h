// The choices a player makes on the start screen before a match: who player 2 is, how strong
// the computer plays, how many legs win the match, and whether the game makes sounds. The
// defaults are the game as it always was: one leg against the strongest computer, with sound.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game {

// Levels 1 to 8 play like people from a beginner to a strong county player, each a dozen points
// of three-dart average above the one before; level 9 is the champion, the computer as it always
// played, and the default.
inline constexpr int32_t weakestLevel = 1;
inline constexpr int32_t strongestLevel = 9;
// The three-dart average each of levels 1 to 8 plays to, as the start screen names it (measured
// with simulate_legs: the README's table).
inline constexpr std::array<int32_t, 8> levelAverages = {28, 38, 51, 62, 74, 87, 99, 113};
// A level's average; 0 for the champion (and anything that is not a level).
inline int32_t levelAverage(int32_t level) {
    return level >= weakestLevel && level < strongestLevel ? levelAverages[size_t(level - 1)] : 0;
}
// A match is won by the first player to win this many legs.
inline constexpr std::array<int32_t, 4> legChoices = {1, 2, 3, 5};
// The longest match the game plays (the start screen's and the tour's longest): the most legs to
// win a scene or the driver may ask for, since the scoreboard draws a mark for each.
inline constexpr int32_t mostLegsToWin = 5;

struct MatchOptions {
    int32_t computerLevel = strongestLevel;  // 1 (a beginner) to 9 (better than any person)
    int32_t matchLegs = 1;                   // legs needed to win the match: one of legChoices
    bool playerTwoHuman = false;             // a second person takes player 2's turns by touch
    bool soundOn = true;
    bool hintsOn = true;   // the checkout hint shows for the player who is up
    bool cricket = false;  // the start screen's game: x01 (its 301 and 501 buttons) or Cricket
    // The players' profiles: the names their lifetime statistics, practice records and tour
    // progress are kept under. Player 2's is the second person's in a game of two.
    std::string playerOneProfile = "PLAYER 1";
    std::string playerTwoProfile = "PLAYER 2";
    // A new player (no settings kept yet) is asked once how strong a computer they want; the
    // default game asks nothing. Answered, or a game started, it is never asked again.
    bool opponentAsked = true;

    bool operator==(const MatchOptions&) const = default;
};

inline bool isLevel(int32_t level) { return level >= weakestLevel && level <= strongestLevel; }
inline bool isLegChoice(int32_t legs) {
    for (const int32_t choice : legChoices)
        if (choice == legs) return true;
    return false;
}

// A profile's name: 1 to 16 printable ASCII characters (as the game's lettering draws them),
// neither beginning nor ending with a space.
inline constexpr size_t longestProfileName = 16;
inline bool isProfileName(const std::string& name) {
    if (name.empty() || name.size() > longestProfileName || name.front() == ' ' || name.back() == ' ') return false;
    for (const char c : name)
        if (c < ' ' || c > '~') return false;
    return true;
}

// The next value in the start screen's cycle of each choice.
inline int32_t nextLevel(int32_t level) { return isLevel(level) && level < strongestLevel ? level + 1 : weakestLevel; }
inline int32_t nextLegChoice(int32_t legs) {
    for (size_t i = 0; i + 1 < legChoices.size(); ++i)
        if (legChoices[i] == legs) return legChoices[i + 1];
    return legChoices[0];
}

}  // namespace game
