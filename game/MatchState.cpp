#include "game/MatchController.h"

#include "board/BoardSegment.h"
#include "game/Callouts.h"
#include "game/DartLooks.h"
#include "game/StatsBoard.h"
#include "game/practice/PracticeBoard.h"

#include <string>

namespace game {

using namespace engine;

MatchController::MatchController() : gaugeRising(true) {}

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
        field("flightSpeed", &M::flightSpeed),
        field("flightProgress", &M::flightProgress),
        field("turnPauseDuration", &M::turnPauseDuration),
        field("turnPauseTimer", &M::turnPauseTimer),
        field("dartScore", &M::dartScore),
        field("playerOneRemaining", &M::playerOneRemaining),
        field("playerOneTurnStart", &M::playerOneTurnStart),
        field("turnTotal", &M::turnTotal),
        field("playerTwoRemaining", &M::playerTwoRemaining),
        field("playerTwoTurnStart", &M::playerTwoTurnStart),
        field("dartMultiplier", &M::dartMultiplier),
        field("verticalGaugeSpeed", &M::verticalGaugeSpeed),
        field("horizontalGaugeSpeed", &M::horizontalGaugeSpeed),
        field("winner", &M::winner),
        field("fallProgress", &M::fallProgress),
        field("fallEnd", &M::fallEnd),
        field("fallStart", &M::fallStart),
        field("fallSpeed", &M::fallSpeed),
        field("fallSpin", &M::fallSpin),
        field("computerDelayTimer", &M::computerDelayTimer),
        field("computerDelay", &M::computerDelay),
        optionField("computerLevel", &MatchOptions::computerLevel),
        optionField("matchLegs", &MatchOptions::matchLegs),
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
    };
}

void registerGameComponents(ComponentRegistry& registry) {
    registry.add<MatchController>("MatchController");
    registry.add<board::BoardSegment>("BoardSegment");
    registry.add<Callouts>("Callouts");
    registry.add<DartLooks>("DartLooks");
    registry.add<StatsBoard>("StatsBoard");
    registry.add<PracticeBoard>("PracticeBoard");
}

void MatchController::Awake() { gameState = Selecting; }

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

void MatchController::playSound(Ref<AudioClip> clip) {
    if (!options.soundOn) return;  // the player turned the sound off
    audio()->PlayOneShot(clip, 1);
}

}  // namespace game
