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

MatchController::MatchController() : gaugeRising(true) {
    // The fields first, so that every later subscriber reads counts that agree with the event.
    mirror_ = match_.subscribe([this](const MatchEvent&) { pushMatch(); });
    statisticsFeed_ = match_.subscribe([this](const MatchEvent& event) { statistics.take(event); });
    useRules(match_);
}

namespace {
// A field of the controller's match options, by the option's name.
template <class V>
FieldInfo optionField(const char* name, V MatchOptions::*member) {
    return {name, [member](Component& c) { return FieldSlot(&(static_cast<MatchController&>(c).options.*member)); }};
}
}  // namespace

std::vector<FieldInfo> MatchController::serializedFields() {
    using M = MatchController;
    return {
        field("aimMarker", &M::aimMarker),
        field("dartTarget", &M::dartTarget),
        field("throwPoint", &M::throwPoint),
        field("currentDart", &M::currentDart),
        field("playerOneDarts", &M::playerOneDarts),
        field("playerTwoDarts", &M::playerTwoDarts),
        field("playerOneHome1", &M::playerOneHome1),
        field("playerOneHome2", &M::playerOneHome2),
        field("playerOneHome3", &M::playerOneHome3),
        field("playerTwoHome1", &M::playerTwoHome1),
        field("playerTwoHome2", &M::playerTwoHome2),
        field("playerTwoHome3", &M::playerTwoHome3),
        field("scoreboardSkin", &M::scoreboardSkin),
        field("playerOnePanel", &M::playerOnePanel),
        field("playerTwoPanel", &M::playerTwoPanel),
        field("turnPanel", &M::turnPanel),
        field("playerOneDigits", &M::playerOneDigits),
        field("turnDigits", &M::turnDigits),
        field("playerTwoDigits", &M::playerTwoDigits),
        field("horizontalGaugeBar", &M::horizontalGaugeBar),
        field("verticalGaugeBar", &M::verticalGaugeBar),
        field("horizontalGaugeMarker", &M::horizontalGaugeMarker),
        field("verticalGaugeMarker", &M::verticalGaugeMarker),
        field("computerAimTable", &M::computerAimTable),
        field("startScreen", &M::startScreen),
        field("playerOneWinsBanner", &M::playerOneWinsBanner),
        field("playerTwoWinsBanner", &M::playerTwoWinsBanner),
        field("dartHitSound", &M::dartHitSound),
        field("startSound", &M::startSound),
        field("turnOverSound", &M::turnOverSound),
        field("bustSound", &M::bustSound),
        field("playerOneWinSound", &M::playerOneWinSound),
        field("playerTwoWinSound", &M::playerTwoWinSound),
        field("currentPlayer", &M::currentPlayer),
        field("gameState", &M::gameState),
        field("dartNumber", &M::dartNumber),
        field("horizontalAim", &M::horizontalAim),
        field("verticalAim", &M::verticalAim),
        field("gaugeRising", &M::gaugeRising),
        field("flightSpeed", &M::flightSpeed).above(0, 1000),
        field("flightProgress", &M::flightProgress),
        field("turnPauseDuration", &M::turnPauseDuration).within(0, maxSceneSeconds),
        field("turnPauseTimer", &M::turnPauseTimer),
        field("dartScore", &M::dartScore),
        field("playerOneRemaining", &M::playerOneRemaining),
        field("playerOneTurnStart", &M::playerOneTurnStart),
        field("turnTotal", &M::turnTotal),
        field("playerTwoRemaining", &M::playerTwoRemaining),
        field("playerTwoTurnStart", &M::playerTwoTurnStart),
        field("dartMultiplier", &M::dartMultiplier),
        field("verticalGaugeSpeed", &M::verticalGaugeSpeed).above(0, 1000),
        field("horizontalGaugeSpeed", &M::horizontalGaugeSpeed).above(0, 1000),
        field("winner", &M::winner),
        field("fallProgress", &M::fallProgress),
        field("fallEnd", &M::fallEnd),
        field("fallStart", &M::fallStart),
        field("fallSpeed", &M::fallSpeed).above(0, 1000),
        field("fallSpin", &M::fallSpin),
        field("computerDelayTimer", &M::computerDelayTimer),
        field("computerDelay", &M::computerDelay).within(0, maxSceneSeconds),
        optionField("computerLevel", &MatchOptions::computerLevel),
        optionField("matchLegs", &MatchOptions::matchLegs).within(1, mostLegsToWin),
        optionField("playerTwoHuman", &MatchOptions::playerTwoHuman),
        optionField("soundOn", &MatchOptions::soundOn),
        optionField("hintsOn", &MatchOptions::hintsOn),
        field("playerOneLegs", &M::playerOneLegs),
        field("playerTwoLegs", &M::playerTwoLegs),
        field("legStartCount", &M::legStartCount),
        field("legStarter", &M::legStarter),
        field("twoPlayerPanels", &M::twoPlayerPanels),
        field("legOverBanners", &M::legOverBanners),
        field("legWonMark", &M::legWonMark),
        field("legToWinMark", &M::legToWinMark),
        field("choiceFont", &M::choiceFont),
    };
}

void registerGameComponents(ComponentRegistry& registry) {
    registry.add<MatchController>("MatchController");
    registry.add<board::BoardSegment>("BoardSegment");
    registry.add<Callouts>("Callouts");
    registry.add<DartLooks>("DartLooks");
    registry.add<StatsBoard>("StatsBoard");
    registry.add<PracticeBoard>("PracticeBoard");
    registry.add<CricketBoard>("CricketBoard");
}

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
    return "?";
}

void MatchController::Awake() { setState(GameState::Selecting); }

void MatchController::Start() {
    // Each step may raise on a missing scene piece; the steps after it then do not run.
    aimMarker = GameObject::Find(std::string(aimMarkerName));
    dartTarget = GameObject::Find(std::string(dartTargetName));
    throwPoint = GameObject::Find(std::string(throwPointName))->transform();

    const Ref<Transform> playerOneHomes[] = {playerOneHome1, playerOneHome2, playerOneHome3};
    for (int k = 0; k < 3; ++k) {
        playerOneHomes[k]->setPosition(playerOneDarts[k]->transform()->position());
        playerOneHomes[k]->setRotation(playerOneDarts[k]->transform()->rotation());
    }
    const Ref<Transform> playerTwoHomes[] = {playerTwoHome1, playerTwoHome2, playerTwoHome3};
    for (int k = 0; k < 3; ++k) {
        playerTwoHomes[k]->setPosition(playerTwoDarts[k]->transform()->position());
        playerTwoHomes[k]->setRotation(playerTwoDarts[k]->transform()->rotation());
    }

    currentDart = playerOneDarts[0];
    currentDart->transform()->setPosition(throwPoint->position());
    currentDart->transform()->setRotation(throwPoint->rotation());

    dartNumber = 1;
    currentPlayer = 1;
    playerOneTurnStart = playerOneRemaining;
    playerTwoTurnStart = playerTwoRemaining;
}

void MatchController::pullMatch() {
    match_.setUp(
        {.startCount = legStartCount, .legsToWin = options.matchLegs, .firstThrower = match_.setup().firstThrower});
    PlayerState& one = match_.player(1);
    one.count = playerOneRemaining;
    one.turnStart = playerOneTurnStart;
    one.legs = playerOneLegs;
    PlayerState& two = match_.player(2);
    two.count = playerTwoRemaining;
    two.turnStart = playerTwoTurnStart;
    two.legs = playerTwoLegs;
    match_.setLegStarter(legStarter);
    rules_->setTurn(currentPlayer, dartNumber, rules_->turnOver());
    pulledTurn_ = {rules_->current(), rules_->dartNumber()};
}

void MatchController::pushMatch() {
    const PlayerState& one = match_.player(1);
    playerOneRemaining = one.count;
    playerOneTurnStart = one.turnStart;
    playerOneLegs = one.legs;
    const PlayerState& two = match_.player(2);
    playerTwoRemaining = two.count;
    playerTwoTurnStart = two.turnStart;
    playerTwoLegs = two.legs;
    // The turn fields are written only when the rules moved the turn on, so that a player or dart
    // number the match does not know (a game whose start-up failed has player 0 up) stays as it is.
    if (std::pair{rules_->current(), rules_->dartNumber()} != pulledTurn_) {
        currentPlayer = rules_->current();
        dartNumber = rules_->dartNumber();
    }
    legStartCount = match_.setup().startCount;
    legStarter = rules_->legStarter();
}

Match& MatchController::match() {
    pullMatch();
    return match_;
}

void MatchController::playSound(Ref<AudioClip> clip) {
    if (!options.soundOn) return;  // the player turned the sound off
    audio()->PlayOneShot(clip, 1);
}

}  // namespace game
