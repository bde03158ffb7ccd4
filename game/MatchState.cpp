/*
 * Holds a match's state in two places and keeps them in step: the rules objects (match_ and
 * rules_) that work out counts and turns, and the plain fields of standing_ and options_ that are
 * listed by name for the scene. pullMatch copies the fields into the rules and pushMatch copies
 * the results back, so a caller that changes the match pulls first, calls the rule, then pushes.
 * Subscribers set up at construction also push on match events and feed the statistics. Start lays
 * out the darts and the first turn, and the rest is the component registration, state names and
 * sound switch.
 */
#include "game/MatchController.h"

#include "board/BoardSegment.h"
#include "game/Callouts.h"
#include "game/CricketBoard.h"
#include "game/DartLooks.h"
#include "game/StatsBoard.h"
#include "game/practice/PracticeBoard.h"

#include <string>
#include <utility>

namespace game {

using namespace engine;

MatchController::MatchController() {
    // The fields first, so that every later subscriber reads counts that agree with the event.
    mirror_ = match_.subscribe([this](const MatchEvent&) { pushMatch(); });
    statisticsFeed_ = match_.subscribe([this](const MatchEvent& event) { statistics_.take(event); });
    // pullMatch and pushMatch both go through rules_, so rules have to be chosen before either of
    // them runs.
    useRules(match_);
}

// Ties each name to a member of one of the controller's grouped structs. The string is the field's
// outward name, so a member can be renamed in C++ while its string stays the same.
std::vector<FieldInfo> MatchController::serializedFields() {
    using M = MatchController;
    // Some entries carry limits: matchLegs is held to 1 to 5 because the scoreboard draws a mark
    // for each leg. computerLevel has none here; drawMatchOptions shows a value outside 1 to 9 as
    // the champion.
    return {
        field("aimMarker", &M::rig_, &SceneRig::aimMarker),
        field("dartTarget", &M::rig_, &SceneRig::dartTarget),
        field("throwPoint", &M::rig_, &SceneRig::throwPoint),
        field("currentDart", &M::rig_, &SceneRig::currentDart),
        field("playerOneDarts", &M::rig_, &SceneRig::playerOneDarts),
        field("playerTwoDarts", &M::rig_, &SceneRig::playerTwoDarts),
        field("playerOneHome1", &M::rig_, &SceneRig::playerOneHome1),
        field("playerOneHome2", &M::rig_, &SceneRig::playerOneHome2),
        field("playerOneHome3", &M::rig_, &SceneRig::playerOneHome3),
        field("playerTwoHome1", &M::rig_, &SceneRig::playerTwoHome1),
        field("playerTwoHome2", &M::rig_, &SceneRig::playerTwoHome2),
        field("playerTwoHome3", &M::rig_, &SceneRig::playerTwoHome3),
        field("scoreboardSkin", &M::art_, &ScoreboardArt::scoreboardSkin),
        field("playerOnePanel", &M::art_, &ScoreboardArt::playerOnePanel),
        field("playerTwoPanel", &M::art_, &ScoreboardArt::playerTwoPanel),
        field("turnPanel", &M::art_, &ScoreboardArt::turnPanel),
        field("playerOneDigits", &M::art_, &ScoreboardArt::playerOneDigits),
        field("turnDigits", &M::art_, &ScoreboardArt::turnDigits),
        field("playerTwoDigits", &M::art_, &ScoreboardArt::playerTwoDigits),
        field("horizontalGaugeBar", &M::art_, &ScoreboardArt::horizontalGaugeBar),
        field("verticalGaugeBar", &M::art_, &ScoreboardArt::verticalGaugeBar),
        field("horizontalGaugeMarker", &M::art_, &ScoreboardArt::horizontalGaugeMarker),
        field("verticalGaugeMarker", &M::art_, &ScoreboardArt::verticalGaugeMarker),
        field("computerAimTable", &M::throwing_, &Throwing::computerAimTable),
        field("startScreen", &M::art_, &ScoreboardArt::startScreen),
        field("playerOneWinsBanner", &M::art_, &ScoreboardArt::playerOneWinsBanner),
        field("playerTwoWinsBanner", &M::art_, &ScoreboardArt::playerTwoWinsBanner),
        field("dartHitSound", &M::sounds_, &Sounds::dartHitSound),
        field("startSound", &M::sounds_, &Sounds::startSound),
        field("turnOverSound", &M::sounds_, &Sounds::turnOverSound),
        field("bustSound", &M::sounds_, &Sounds::bustSound),
        field("playerOneWinSound", &M::sounds_, &Sounds::playerOneWinSound),
        field("playerTwoWinSound", &M::sounds_, &Sounds::playerTwoWinSound),
        field("currentPlayer", &M::standing_, &Standing::currentPlayer),
        field("gameState", &M::standing_, &Standing::gameState),
        field("dartNumber", &M::standing_, &Standing::dartNumber),
        field("horizontalAim", &M::throwing_, &Throwing::horizontalAim),
        field("verticalAim", &M::throwing_, &Throwing::verticalAim),
        field("gaugeRising", &M::throwing_, &Throwing::gaugeRising),
        field("flightSpeed", &M::flight_, &Flight::flightSpeed).above(0, 1000),
        field("flightProgress", &M::flight_, &Flight::flightProgress),
        field("turnPauseDuration", &M::flight_, &Flight::turnPauseDuration).within(0, maxSceneSeconds),
        field("turnPauseTimer", &M::flight_, &Flight::turnPauseTimer),
        field("dartScore", &M::standing_, &Standing::dartScore),
        field("playerOneRemaining", &M::standing_, &Standing::playerOneRemaining),
        field("playerOneTurnStart", &M::standing_, &Standing::playerOneTurnStart),
        field("turnTotal", &M::standing_, &Standing::turnTotal),
        field("playerTwoRemaining", &M::standing_, &Standing::playerTwoRemaining),
        field("playerTwoTurnStart", &M::standing_, &Standing::playerTwoTurnStart),
        field("dartMultiplier", &M::standing_, &Standing::dartMultiplier),
        field("verticalGaugeSpeed", &M::throwing_, &Throwing::verticalGaugeSpeed).above(0, 1000),
        field("horizontalGaugeSpeed", &M::throwing_, &Throwing::horizontalGaugeSpeed).above(0, 1000),
        field("winner", &M::standing_, &Standing::winner),
        field("fallProgress", &M::flight_, &Flight::fallProgress),
        field("fallEnd", &M::flight_, &Flight::fallEnd),
        field("fallStart", &M::flight_, &Flight::fallStart),
        field("fallSpeed", &M::flight_, &Flight::fallSpeed).above(0, 1000),
        field("fallSpin", &M::flight_, &Flight::fallSpin),
        field("computerDelayTimer", &M::throwing_, &Throwing::computerDelayTimer),
        field("computerDelay", &M::throwing_, &Throwing::computerDelay).within(0, maxSceneSeconds),
        field("computerLevel", &M::options_, &MatchOptions::computerLevel),
        field("matchLegs", &M::options_, &MatchOptions::matchLegs).within(1, mostLegsToWin),
        field("playerTwoHuman", &M::options_, &MatchOptions::playerTwoHuman),
        field("soundOn", &M::options_, &MatchOptions::soundOn),
        field("hintsOn", &M::options_, &MatchOptions::hintsOn),
        field("playerOneLegs", &M::standing_, &Standing::playerOneLegs),
        field("playerTwoLegs", &M::standing_, &Standing::playerTwoLegs),
        field("legStartCount", &M::standing_, &Standing::legStartCount),
        field("legStarter", &M::standing_, &Standing::legStarter),
        field("twoPlayerPanels", &M::art_, &ScoreboardArt::twoPlayerPanels),
        field("legOverBanners", &M::art_, &ScoreboardArt::legOverBanners),
        field("legWonMark", &M::art_, &ScoreboardArt::legWonMark),
        field("legToWinMark", &M::art_, &ScoreboardArt::legToWinMark),
        field("choiceFont", &M::art_, &ScoreboardArt::choiceFont),
    };
}

// Each class is registered under the string beside it, which need not follow the class if that is
// renamed. A new component type needs its own line here to be in this registry.
void registerGameComponents(ComponentRegistry& registry) {
    registry.add<MatchController>("MatchController");
    registry.add<board::BoardSegment>("BoardSegment");
    registry.add<Callouts>("Callouts");
    registry.add<DartLooks>("DartLooks");
    registry.add<StatsBoard>("StatsBoard");
    registry.add<PracticeBoard>("PracticeBoard");
    registry.add<CricketBoard>("CricketBoard");
}

// Returns string literals, so the caller has nothing to free and may keep the pointer. The switch
// has no default, which lets a compiler warn when a new state is added without a name.
const char* nameOf(GameState state) {
    switch (state) {
        case GameState::Selecting:
            return "Selecting";
        case GameState::Aiming:
            return "Aiming";
        case GameState::HorizontalGauge:
            return "HorizontalGauge";
        case GameState::VerticalGauge:
            return "VerticalGauge";
        case GameState::Flight:
            return "Flight";
        case GameState::TurnPause:
            return "TurnPause";
        case GameState::Falling:
            return "Falling";
        case GameState::LegOver:
            return "LegOver";
    }
    // Reached only by a value that matches none of the cases, such as a number cast to GameState.
    return "?";
}

void MatchController::Awake() { setState(GameState::Selecting); }

// Finds the scene pieces by name, records where the six darts rest, then puts player 1's first
// dart at the throw point. The turn fields are set last, so a start-up that raises earlier leaves
// them as they were.
void MatchController::Start() {
    // Each step may raise on a missing scene piece; the steps after it then do not run.
    rig_.aimMarker = GameObject::Find(std::string(aimMarkerName));
    rig_.dartTarget = GameObject::Find(std::string(dartTargetName));
    rig_.throwPoint = GameObject::Find(std::string(throwPointName))->transform();

    // Listed in dart order, so that index k pairs a home with the dart that rests there.
    const Ref<Transform> playerOneHomes[] = {rig_.playerOneHome1, rig_.playerOneHome2, rig_.playerOneHome3};
    for (int k = 0; k < 3; ++k) {
        playerOneHomes[k]->setPosition(rig_.playerOneDarts[k]->transform()->position());
        playerOneHomes[k]->setRotation(rig_.playerOneDarts[k]->transform()->rotation());
    }
    const Ref<Transform> playerTwoHomes[] = {rig_.playerTwoHome1, rig_.playerTwoHome2, rig_.playerTwoHome3};
    for (int k = 0; k < 3; ++k) {
        playerTwoHomes[k]->setPosition(rig_.playerTwoDarts[k]->transform()->position());
        playerTwoHomes[k]->setRotation(rig_.playerTwoDarts[k]->transform()->rotation());
    }

    // This has to follow the loops above: moved any earlier, the first dart would have the throw
    // point recorded as its home.
    rig_.currentDart = rig_.playerOneDarts[0];
    rig_.currentDart->transform()->setPosition(rig_.throwPoint->position());
    rig_.currentDart->transform()->setRotation(rig_.throwPoint->rotation());

    standing_.dartNumber = 1;
    standing_.currentPlayer = 1;
    // At the start of a turn the two counts agree: with 501 remaining, the turn start is 501 as
    // well.
    standing_.playerOneTurnStart = standing_.playerOneRemaining;
    standing_.playerTwoTurnStart = standing_.playerTwoRemaining;
}

// Makes the rules agree with the fields, overwriting the counts, legs and turn the match held. A
// change made to the match and not yet pushed is therefore lost here.
void MatchController::pullMatch() {
    // The first thrower has no field among those copied here, so the match's present value is
    // handed back to it unchanged.
    match_.setUp({.startCount = standing_.legStartCount,
                  .legsToWin = options_.matchLegs,
                  .firstThrower = match_.setup().firstThrower});
    PlayerState& one = match_.player(1);
    one.count = standing_.playerOneRemaining;
    one.turnStart = standing_.playerOneTurnStart;
    one.legs = standing_.playerOneLegs;
    PlayerState& two = match_.player(2);
    two.count = standing_.playerTwoRemaining;
    two.turnStart = standing_.playerTwoTurnStart;
    two.legs = standing_.playerTwoLegs;
    match_.setLegStarter(standing_.legStarter);
    // The turn-over flag also has no field here, so the rules get their own value back.
    rules_->setTurn(standing_.currentPlayer, standing_.dartNumber, rules_->turnOver());
    // Read back from the rules, not from the fields. If the field says player 0 and the rules stay
    // at player 1, dart 1, the pair kept is {1, 1}; pushMatch then sees no move and leaves the 0
    // alone.
    pulledTurn_ = {rules_->current(), rules_->dartNumber()};
}

// The reverse of pullMatch. It runs on the match's events and is also called directly by
// startMatch and startNextLeg after their rule calls.
void MatchController::pushMatch() {
    const PlayerState& one = match_.player(1);
    standing_.playerOneRemaining = one.count;
    standing_.playerOneTurnStart = one.turnStart;
    standing_.playerOneLegs = one.legs;
    const PlayerState& two = match_.player(2);
    standing_.playerTwoRemaining = two.count;
    standing_.playerTwoTurnStart = two.turnStart;
    standing_.playerTwoLegs = two.legs;
    // The turn fields are written only when the rules moved the turn on, so that a player or dart
    // number the match does not know (a game whose start-up failed has player 0 up) stays as it is.
    if (std::pair{rules_->current(), rules_->dartNumber()} != pulledTurn_) {
        // For example, pulled at {1, 3} and now at {2, 1}, both fields are written. The comparison
        // is with the last pullMatch, since pulledTurn_ is not renewed here.
        standing_.currentPlayer = rules_->current();
        standing_.dartNumber = rules_->dartNumber();
    }
    // The legs needed to win are not copied back: options_.matchLegs is their source and pullMatch
    // only reads it.
    standing_.legStartCount = match_.setup().startCount;
    standing_.legStarter = rules_->legStarter();
}

// Pulls before handing out the match, so questions such as matchOver are answered from the current
// fields. The reference is to the controller's own member, and nothing is pushed here after the
// caller uses it.
Match& MatchController::match() {
    pullMatch();
    return match_;
}

void MatchController::playSound(Ref<AudioClip> clip) {
    // Checked at each call, so a change of the setting counts from the next sound. With sound off,
    // the audio source is not even asked for.
    if (!options_.soundOn) return;  // the player turned the sound off
    audio()->PlayOneShot(clip, 1);
}

}  // namespace game
