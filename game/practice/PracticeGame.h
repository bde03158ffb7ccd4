// Practice games: one player throwing at targets the game sets, with no opponent and no count to
// bring down. Each game is a small class behind PracticeGame; it knows nothing of the scene, the
// throw or the screens. The controller hands it each dart as the board scored it and shows what
// it says: the target, the darts used, the score, and at the end a summary.
#pragma once

#include "board/AreaHit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::practice {

// A dart as the board scored it, and an area a game asks for: both are what a dart hit
// (board/AreaHit.h).
using Dart = board::AreaHit;
using Area = board::AreaHit;
using board::parseArea;

// The games, in the order the start screen offers them.
enum class GameKind { RoundTheClock, DoublesRoundTheClock, TwentySeven, Checkout121, HundredDarts };
inline constexpr GameKind allGames[] = {GameKind::RoundTheClock, GameKind::DoublesRoundTheClock, GameKind::TwentySeven,
                                        GameKind::Checkout121, GameKind::HundredDarts};

// The name a driver script and the records use ("round-the-clock"), and the one the screens show.
std::string_view gameId(GameKind kind);
std::string_view gameTitle(GameKind kind);
std::optional<GameKind> parseGameId(std::string_view id);
// Whether a lower score is the better one (darts used) or a higher (points, targets).
bool lowerScoreIsBetter(GameKind kind);
// Whether `score` beats `best`.
bool isBetter(GameKind kind, int32_t score, int32_t best);

// What one dart did.
struct DartOutcome {
    bool hit = false;       // it hit what the game asked for
    bool turnOver = false;  // the player's turn ends with it (three darts, a bust, the end)
    bool finished = false;  // the player's game is over
    std::string call;       // a word for the landing: "HIT", "SKIP 1", "BUST", "CHECKOUT"; may be empty
};

// What the scoreboard's panel shows while the game runs.
struct Progress {
    std::string target;  // what to aim at now: "7", "D7", "BULL", "T20", "121"; empty at the end
    int32_t dartsUsed = 0;
    int32_t score = 0;      // the figure the game is scored by, so far
    std::string scoreName;  // what that figure is: "DARTS", "POINTS", "BEST"
    std::string line;       // one line more: the rule, the round, the count left
};

// Hits out of darts at one area (or at one target of a session).
struct HitRate {
    std::string label;
    int32_t hits = 0;
    int32_t darts = 0;
};

struct Summary {
    int32_t score = 0;
    std::string scoreText;       // the score in words: "41 DARTS", "1234 POINTS", "BEST 124"
    HitRate overall;             // every dart of the game
    std::vector<HitRate> rates;  // per area or target, in the order the game went through them
};

class PracticeGame {
public:
    virtual ~PracticeGame() = default;
    virtual GameKind kind() const = 0;
    // Applies one dart. A dart after the end changes nothing and says so (finished, turn over).
    DartOutcome apply(Dart dart);
    virtual Progress progress() const = 0;
    virtual bool finished() const = 0;
    virtual Summary summary() const = 0;
    int32_t dartsUsed() const { return dartsUsed_; }
    // Darts thrown in the current turn (0 to 2; a turn is three darts, or fewer when it ends early).
    int32_t dartsInTurn() const { return dartsInTurn_; }

protected:
    // The game's rule for one dart; the turn and the darts used are counted here.
    virtual DartOutcome score(Dart dart) = 0;

private:
    int32_t dartsUsed_ = 0;
    int32_t dartsInTurn_ = 0;
};

// The settings a game takes: the area for the hundred darts (treble 20 unless chosen), whether
// round the clock skips on doubles and trebles (not unless chosen) and whether twenty-seven
// ends with its bull round (unless chosen otherwise).
struct GameSetup {
    GameKind kind = GameKind::RoundTheClock;
    Area hundredDartsArea{20, 3};
    bool clockSkips = false;
    bool twentySevenBull = true;
};
std::unique_ptr<PracticeGame> makeGame(const GameSetup& setup);

}  // namespace game::practice
