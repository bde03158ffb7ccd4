// The game on screen and its seats: which rules take the darts (the x01 match of the scene, or
// another game's), and who throws for each player.
#include "game/MatchController.h"

#include "game/Layout.h"

#include <algorithm>

namespace game {

using namespace engine;

const char* nameOf(Seat seat) {
    switch (seat) {
        case Seat::Touch:
            return "touch";
        case Seat::Computer:
            return "computer";
        case Seat::Remote:
            return "remote";
    }
    return "?";
}

void MatchController::useRules(Rules& rules) {
    rules_ = &rules;
    computerAim_ = nullptr;
    // A game of one player shows no opponent: player 2's darts rest unseen at their homes.
    if (!rig_.playerTwoDarts.isNull()) {
        const float scale = rules.players() >= 2 ? 1.0f : 0.0f;
        for (const Ref<GameObject>& dart : rig_.playerTwoDarts.items())
            if (dart && dart->transform()->localScale().x != scale)
                dart->transform()->setLocalScale({scale, scale, scale});
    }
    // The fields first, so that every listener reads a turn and counts that agree with the event.
    relay_ = rules.subscribe([this](const MatchEvent& event) {
        pushMatch();
        events_.publish(event);
    });
}

void MatchController::playGame(Rules& rules, std::array<Seat, 2> seats, ComputerAim computerAim) {
    options_.opponentAsked = true;
    useRules(rules);
    seats_ = seats;
    seatsGiven_ = false;
    computerAim_ = std::move(computerAim);
    newGame();  // every dart home, the first dart of the player the rules put up in hand
    standing_.turnTotal = 0;
    setState(GameState::Aiming);
    playSound(sounds_.startSound);
}

void MatchController::endGame() {
    useRules(match_);
    seatsGiven_ = false;
    newGame();
}

void MatchController::takeUpGame(Rules& rules, std::array<Seat, 2> seats, const std::vector<LandedDart>& turnSoFar,
                                 int32_t turnPoints) {
    useRules(rules);
    seats_ = seats;
    seatsGiven_ = true;
    verdictDue_ = false;
    // The match is read from the fields before every rule: they take its standing first.
    if (playingMatch()) options_.matchLegs = match_.setup().legsToWin;
    if (seats[0] == Seat::Remote || seats[1] == Seat::Remote) options_.playerTwoHuman = true;
    pushMatch();
    standing_.currentPlayer = rules.current();
    standing_.dartNumber = std::clamp(rules.dartNumber(), 1, dartsPerTurn);
    pulledTurn_ = {standing_.currentPlayer, standing_.dartNumber};

    // Every dart home, then the dart in hand and those already thrown in this turn.
    const Ref<Transform> homes[2][3] = {{rig_.playerOneHome1, rig_.playerOneHome2, rig_.playerOneHome3},
                                        {rig_.playerTwoHome1, rig_.playerTwoHome2, rig_.playerTwoHome3}};
    for (int32_t k = 0; k < dartsPerTurn; ++k) {
        stageAt(rig_.playerOneDarts[k], homes[0][k]);
        stageAt(rig_.playerTwoDarts[k], homes[1][k]);
    }
    const Array<Ref<GameObject>>& darts = standing_.currentPlayer == 2 ? rig_.playerTwoDarts : rig_.playerOneDarts;
    rig_.currentDart = darts[standing_.dartNumber - 1];
    stageAt(rig_.currentDart, rig_.throwPoint);
    for (size_t i = 0; i < turnSoFar.size() && int32_t(i) + 1 < standing_.dartNumber; ++i)
        showLandedDart(int32_t(i) + 1, turnSoFar[i].x, turnSoFar[i].y);
    flight_.flightProgress = 0;
    flight_.fallProgress = 0;
    throwing_.gaugeRising = true;
    throwing_.horizontalAim = static_cast<float>(layout::gaugeCentre);
    throwing_.verticalAim = static_cast<float>(layout::gaugeCentre);
    standing_.turnTotal = turnPoints;
    turnVoided_ = false;
    standing_.winner = 0;
    setState(GameState::Aiming);
    playSound(sounds_.startSound);
}

void MatchController::awaitVerdicts(ReleaseListener listener) {
    releaseListener_ = std::move(listener);
    if (!releaseListener_) verdictDue_ = false;
}

void MatchController::scoreAsVerdict(int32_t score, int32_t multiplier) {
    standing_.turnTotal = standing_.turnTotal - standing_.dartScore + score;
    standing_.dartScore = score;
    if (multiplier != 0) standing_.dartMultiplier = multiplier;
}

void MatchController::landVerdict(int32_t score, int32_t multiplier) {
    if (!verdictDue_) return;
    scoreAsVerdict(score, multiplier);
    verdictDue_ = false;
}

bool MatchController::throwRemoteDart(int32_t player, double aimX, double aimY, double horizontal, double vertical,
                                      int32_t score, int32_t multiplier) {
    if (verdictDue_ || state() != GameState::Aiming || standing_.currentPlayer != player ||
        seatOf(player) != Seat::Remote)
        return false;
    // Aimed where the friend aimed, the gauges where they stopped them, released.
    Vector3 aim = rig_.aimMarker->transform()->position();
    aim.x = static_cast<float>(aimX);
    aim.y = static_cast<float>(aimY);
    rig_.aimMarker->transform()->setPosition(aim);
    throwing_.horizontalAim = static_cast<float>(horizontal);
    throwing_.verticalAim = static_cast<float>(vertical);
    releaseDart(false);
    scoreAsVerdict(score, multiplier);
    return true;
}

void MatchController::awardMatch(int32_t player) {
    verdictDue_ = false;
    if (state() == GameState::LegOver) return;
    standing_.winner = player;
    if (playingMatch()) (player == 1 ? standing_.playerOneLegs : standing_.playerTwoLegs) = options_.matchLegs;
    setState(GameState::LegOver);
}

void MatchController::endRemotePlay() {
    seatsGiven_ = false;
    releaseListener_ = nullptr;
    verdictDue_ = false;
}

Rules& MatchController::rules() {
    pullMatch();
    return *rules_;
}

Seat MatchController::seatOf(int32_t player) const {
    // Nobody on this phone throws for a player the game does not have (a game whose start-up
    // failed has player 0 up).
    if (player != 1 && player != 2) return Seat::Remote;
    if (!playingMatch() || seatsGiven_) return player == 2 ? seats_[1] : seats_[0];
    // The match's seats are the options': player 2 is the computer unless a second person plays.
    return player == 2 && !options_.playerTwoHuman ? Seat::Computer : Seat::Touch;
}

bool MatchController::humanTurn() const { return seatUp() == Seat::Touch; }

}  // namespace game
