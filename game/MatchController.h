// The match controller: the one game script of the scene. It holds the whole state of a match
// between the touch player (player 1) and the computer (player 2) and runs it:
//
//   MatchState.cpp   load step, start-up, playSound
//   TurnRules.cpp    applyDartScore, chooseComputerTarget, lookUpAimCoordinate
//   ThrowInput.cpp   the per-frame update, touch aiming, the gauges, the computer's throw, release
//   DartFlight.cpp   flight, landing, fall, end-of-turn pause
//   DartStaging.cpp  stageNextDart, changeTurn, newGame
//   Scoreboard.cpp   OnGUI, digitOf
//   ComputerLevels.cpp  the computer's throw at levels 1 to 4
//   MatchScreens.cpp    matches of several legs, two players, the start screen's options row
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "engine/core/Texture.h"
#include "engine/gui/Gui.h"
#include "game/MatchOptions.h"
#include "game/Statistics.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace game {

using engine::Array;
using engine::AudioClip;
using engine::GameObject;
using engine::GUISkin;
using engine::Ref;
using engine::String;
using engine::Texture;
using engine::Transform;
using engine::Vector3;

// Values of MatchController::gameState.
enum GameState : int32_t {
    Selecting = -1,       // start screen with the 301 and 501 buttons; no throwing
    Aiming = 0,           // a dart in hand; the touch player taps the board, or the computer waits
    HorizontalGauge = 1,  // the sideways gauge sweeps until the next tap
    VerticalGauge = 2,    // the up-and-down gauge sweeps; the next tap throws
    Flight = 3,           // the dart flies to its landing point
    TurnPause = 4,        // the turn is over; a pause before the other player is up
    Falling = 5,          // a dart that scored nothing drops off the board
    LegOver = 6,          // a player has checked out; winner banner and restart button
};

// Names of the scene objects that start-up finds.
inline constexpr std::string_view aimMarkerName = "AimReticule";
inline constexpr std::string_view dartTargetName = "DartLanding";
inline constexpr std::string_view throwPointName = "Toe";

// Style names of the scoreboard's three buttons in its skin.
inline constexpr const char* play301Style = "Play301";
inline constexpr const char* play501Style = "Play501";
inline constexpr const char* playAgainStyle = "PlayAgain";

class MatchController : public engine::MonoBehaviour {
public:
    MatchController();
    const char* typeName() const override { return "MatchController"; }
    // Every field below, in this order, by name.
    static std::vector<engine::FieldInfo> serializedFields();

    // ---- Engine messages ----
    void Awake() override;   // load step: into the game selection
    void Start() override;   // start-up: find the markers, record the darts' homes, first dart in hand
    void Update() override;  // the per-frame update
    void OnGUI() override;   // the scoreboard

    // ---- Sound ----
    virtual void playSound(Ref<AudioClip> clip);

    // ---- Turn rules ----
    // Scores the dart in dartScore/dartMultiplier for the player who is up.
    // 1: counted, 0: bust (the count goes back to the turn-start count), 2: checkout.
    virtual int32_t applyDartScore();
    // The screen point (pixels, z 0) the computer aims its next dart at.
    virtual Vector3 chooseComputerTarget();
    // One coordinate from computerAimTable: axis 1 gives x, any other y.
    virtual float lookUpAimCoordinate(int32_t number, std::string_view areaLetter, int32_t axis);

    // ---- Throw input and aiming ----
    virtual void startAim(Vector3 screenPoint);
    virtual void aimAt(Vector3 screenPoint);
    virtual void randomizeAim();
    virtual void gaugeStep(float& value, float speed);
    virtual void computerTurnStep();
    // The release of a dart: the landing point from the aim point and the two gauge values, its
    // score from what lies under it. The touch player's form enters Flight before the hit test,
    // the computer's after it.
    virtual void releaseDart(bool touchPlayer);
    virtual void hitTest(Vector3 landingPoint);

    // ---- Flight and landing ----
    virtual void flyDart(Ref<GameObject> dart);
    virtual void actOnLanding(int32_t result, Ref<GameObject> dart);
    virtual void setUpFall(Ref<GameObject> dart);
    virtual void dropDart(Vector3 from, Vector3 to, Ref<GameObject> dart);
    virtual void turnPauseStep();

    // ---- Staging ----
    virtual void stageNextDart();
    virtual void changeTurn();
    virtual void newGame();
    virtual void stageAt(Ref<GameObject> dart, Ref<Transform> marker);

    // ---- Scoreboard ----
    // Hundreds (1), tens (2) or ones (3) digit of a number from 0 to 999; 0 otherwise.
    virtual int32_t digitOf(int32_t number, int32_t position);

    // ---- Match options: levels, legs, two players ----
    // The computer's dart at levels 1 to 4: its own target and a round scatter, then the release.
    virtual void throwAtLevel();
    // True while the player who is up throws by touch: always player 1, player 2 in a game of two.
    virtual bool humanTurn();
    // A match begins with the 301 or 501 button: no legs won, player 1 throws first.
    virtual void beginMatch(int32_t startCount);
    // The next leg of a match: the other player throws first, both counts back to the start.
    virtual void startNextLeg();
    // A player has won the legs the match asks for.
    virtual bool matchOver();
    // The scoreboard's parts for these: the panel of a player, the legs won, the start screen's
    // row of choices, and the leg-over screen of a match (false: the one-leg game's own screen).
    virtual Ref<Texture> panelOf(int32_t player);
    virtual void drawLegsWon();
    virtual void drawMatchOptions();
    virtual bool drawMatchLegOver();

    // ---- Fields ----
    Ref<GameObject> aimMarker;
    Ref<GameObject> dartTarget;
    Ref<Transform> throwPoint;
    Ref<GameObject> currentDart;
    Array<Ref<GameObject>> playerOneDarts;
    Array<Ref<GameObject>> playerTwoDarts;
    Ref<Transform> playerOneHome1;
    Ref<Transform> playerOneHome2;
    Ref<Transform> playerOneHome3;
    Ref<Transform> playerTwoHome1;
    Ref<Transform> playerTwoHome2;
    Ref<Transform> playerTwoHome3;
    Ref<GUISkin> scoreboardSkin;
    Ref<Texture> playerOnePanel;
    Ref<Texture> playerTwoPanel;
    Ref<Texture> turnPanel;
    Array<Ref<Texture>> playerOneDigits;
    Array<Ref<Texture>> turnDigits;
    Array<Ref<Texture>> playerTwoDigits;
    Ref<Texture> horizontalGaugeBar;
    Ref<Texture> verticalGaugeBar;
    Ref<Texture> horizontalGaugeMarker;
    Ref<Texture> verticalGaugeMarker;
    Array<String> computerAimTable;
    Ref<Texture> startScreen;
    Ref<Texture> playerOneWinsBanner;
    Ref<Texture> playerTwoWinsBanner;
    Ref<AudioClip> dartHitSound;
    Ref<AudioClip> startSound;
    Ref<AudioClip> turnOverSound;
    Ref<AudioClip> bustSound;
    Ref<AudioClip> playerOneWinSound;
    Ref<AudioClip> playerTwoWinSound;
    int32_t currentPlayer = 0;
    int32_t gameState = 0;
    int32_t dartNumber = 0;
    float horizontalAim = 0;
    float verticalAim = 0;
    bool gaugeRising = false;
    float flightSpeed = 0;
    float flightProgress = 0;
    float turnPauseDuration = 0;
    float turnPauseTimer = 0;
    int32_t dartScore = 0;
    int32_t playerOneRemaining = 0;
    int32_t playerOneTurnStart = 0;
    int32_t turnTotal = 0;
    int32_t playerTwoRemaining = 0;
    int32_t playerTwoTurnStart = 0;
    int32_t dartMultiplier = 0;
    float verticalGaugeSpeed = 0;
    float horizontalGaugeSpeed = 0;
    int32_t winner = 0;
    float fallProgress = 0;
    Vector3 fallEnd;
    Vector3 fallStart;
    float fallSpeed = 0;
    Vector3 fallSpin;
    float computerDelayTimer = 0;
    float computerDelay = 0;

    // Match options and the match so far (their fields are named after the options' members).
    MatchOptions options;
    int32_t playerOneLegs = 0;
    int32_t playerTwoLegs = 0;
    int32_t legStartCount = 0;  // 301 or 501: every leg of the match starts from it
    int32_t legStarter = 1;     // who threw first in this leg
    // Scene-supplied images of the match screens.
    Array<Ref<Texture>> twoPlayerPanels;  // "PLAYER 1" and "PLAYER 2" panels for a game of two
    Array<Ref<Texture>> legOverBanners;   // see MatchScreens.h for the order
    Ref<Texture> legWonMark;              // a leg won, above a player's panel
    Ref<Texture> legToWinMark;            // a leg still to win
    // Not a scene field: the leg and match statistics, fed each dart as it is scored.
    Statistics statistics;
    // Not scene fields: a match against a friend on another phone. The seat whose darts the
    // other phone throws (0: none; those turns take no touches here), and whether a dart that
    // has reached the board waits there for the match server's verdict before it is scored.
    int32_t remoteSeat = 0;
    bool holdLanding = false;
};

// Registers the game's components (MatchController, BoardSegment, StatsBoard) with a scene registry.
void registerGameComponents(engine::ComponentRegistry& registry);

}  // namespace game
