// The match controller: the one game script of the scene. It runs a match (game/Match.h, the
// rules and the standing) frame by frame on screen: the touch player's taps and gauges, the
// computer's wait and throw, the flight and fall of each dart, the pauses and the staging of
// the darts. Its fields are what the scene file and the driver know; those of the match mirror
// the model and keep their names and numbers.
//
//   MatchState.cpp   fields, load step, start-up, playSound, the mirror of the match
//   TurnRules.cpp    scoreDart, chooseComputerTarget, aimPointOf, lookUpAimCoordinate
//   ThrowInput.cpp   the per-frame update, touch aiming, the gauges, the computer's throw, release
//   DartFlight.cpp   flight, landing, fall, end-of-turn pause
//   DartStaging.cpp  stageNextDart, changeTurn, newGame
//   Scoreboard.cpp   OnGUI, apply (the buttons' commands), digitOf
//   ComputerLevels.cpp  the computer's throw at levels 1 to 8
//   MatchScreens.cpp    matches of several legs, two players, the start screen's options row
//   Seats.cpp           the game being played (its rules and seats), and who throws next
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "engine/core/Texture.h"
#include "engine/gui/Gui.h"
#include "game/Advice.h"
#include "game/ComputerLevels.h"
#include "game/Match.h"
#include "game/MatchOptions.h"
#include "game/ScreenLayer.h"
#include "game/Statistics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>
#include <utility>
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

// The controller's state machine: what the frame-by-frame update does next. The `gameState`
// field (and with it the driver's `state` line) keeps these numbers.
enum class GameState : int32_t {
    Selecting = -1,       // start screen with the 301 and 501 buttons; no throwing
    Aiming = 0,           // a dart in hand; the touch player taps the board, or the computer waits
    HorizontalGauge = 1,  // the sideways gauge sweeps until the next tap
    VerticalGauge = 2,    // the up-and-down gauge sweeps; the next tap throws
    Flight = 3,           // the dart flies to its landing point
    TurnPause = 4,        // the turn is over; a pause before the other player is up
    Falling = 5,          // a dart that scored nothing drops off the board
    LegOver = 6,          // a player has checked out; winner banner and restart button
};
const char* nameOf(GameState state);
inline std::ostream& operator<<(std::ostream& out, GameState state) { return out << nameOf(state); }

// Who throws a player's darts: a person on this phone, the computer at the options' level, or a
// friend on another phone whose darts the match server decides.
enum class Seat : int32_t { Touch, Computer, Remote };
const char* nameOf(Seat seat);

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

    // ---- The match ----
    // The rules and the standing of the match, brought up to date with the fields first (the
    // scene, the driver and the tests may write those between frames). Subscribe here for its
    // events: every dart landed, turn over, leg won and match over.
    Match& match();
    GameState state() const { return static_cast<GameState>(standing_.gameState); }
    void setState(GameState next) { standing_.gameState = static_cast<int32_t>(next); }
    // True while the player who is up throws by touch: always player 1, player 2 in a game of two.
    bool humanTurn() const;
    // A match from the start screen: `startCount` 301 or 501, the legs of the options, player 1
    // first; the first dart in hand.
    void startMatch(int32_t startCount);
    // The next leg of a match: the other player throws first, both counts back to the start.
    void startNextLeg();
    // A player has won the legs the match asks for.
    bool matchOver();

    // ---- The game being played (game/Seats.cpp) ----
    // Another game than the scene's x01 match from the start screen: its rules (the caller's,
    // until endGame) take every dart and say when a turn is over and who is up next; the seats
    // say who throws for each player. The first dart in hand.
    // `computerAim` names the area the computer's next dart is aimed at for a player, in a game
    // whose computer aims otherwise than the match's (its level's scatter is thrown round it).
    using ComputerAim = std::function<Dart(int32_t player)>;
    void playGame(Rules& rules, std::array<Seat, 2> seats, ComputerAim computerAim = {});
    // Back to the x01 match and the start screen.
    void endGame();
    // The rules on screen, brought up to date with the fields first, as match() is.
    Rules& rules();
    const Rules& rulesOnScreen() const { return *rules_; }
    bool playingMatch() const { return rules_ == &match_; }
    // Who throws for a player (1 or 2), and for the player who is up.
    Seat seatOf(int32_t player) const;
    Seat seatUp() const { return seatOf(standing_.currentPlayer); }

    // ---- A seat on another phone, and darts scored by a match server (game/Seats.cpp) ----
    // A game taken up where it stands elsewhere (a match server's record, after a reload or on
    // joining): `rules` are already set up to that point through their own hooks (setUp, each
    // player's standing, setTurn); for x01 they are match() itself, and the match's fields and the
    // options' legs follow it. Every dart goes home, the darts already thrown in this turn stand in
    // the board at their landing points, and the dart the rules have up is in hand. A game with a
    // seat on another phone shows the panels of a game of two.
    struct LandedDart {
        double x = 0, y = 0;  // the landing point on the board (world units)
    };
    void takeUpGame(Rules& rules, std::array<Seat, 2> seats, const std::vector<LandedDart>& turnSoFar,
                    int32_t turnPoints);
    // What this phone's touch player let go: the thrower, the aim point on the board (world units)
    // and the two gauges where they stopped.
    struct Release {
        int32_t player = 0;
        double aimX = 0, aimY = 0;
        double horizontal = 0, vertical = 0;
    };
    using ReleaseListener = std::function<void(const Release&)>;
    // How fast the sideways and the up-and-down gauges sweep (gauge units a second).
    std::pair<float, float> gaugeSpeeds() const {
        return {throwing_.horizontalGaugeSpeed, throwing_.verticalGaugeSpeed};
    }
    // From here on every dart released by touch is told to `listener` as it leaves the hand and,
    // once at the board, waits there for landVerdict() before it is scored. No listener: the darts
    // score what they hit, as in a game on this phone alone.
    void awaitVerdicts(ReleaseListener listener);
    bool awaitingVerdict() const { return verdictDue_; }
    // The verdict on the dart released by touch: it scores `score` (ring `multiplier`; 0 keeps
    // the ring found here, as a dart off the scoring areas has none) instead of what this phone
    // made of it, and lands as soon as it reaches the board.
    void landVerdict(int32_t score, int32_t multiplier);
    // A remote seat's dart as the other phone threw it: aimed at (aimX, aimY), the gauges stopped
    // at `horizontal` and `vertical`, flown and landed here, scoring the verdict (`score`,
    // `multiplier` as landVerdict takes them). Thrown only while `player` is up with a dart in
    // hand and no dart of this phone waits for its verdict; false when it must wait.
    bool throwRemoteDart(int32_t player, double aimX, double aimY, double horizontal, double vertical, int32_t score,
                         int32_t multiplier);
    // The match ends here, won by `player`, as it was decided elsewhere (the match server gave it
    // to a player whose friend stayed away): the leg-over screen, no dart waiting for a verdict.
    void awardMatch(int32_t player);
    // Back to the seats of the options and to darts that score themselves.
    void endRemotePlay();
    // Every event of whichever rules are on screen, from here on, until the subscription is
    // dropped: call-outs, looks, the screen reader and the statistics' panels listen here.
    [[nodiscard]] MatchSubscription subscribeToGame(EventHub::Listener listener) {
        return events_.subscribe(std::move(listener));
    }

    // ---- The start screen's panels ----
    // The practice menu, the tour's ladder and the lifetime statistics lie over the row of
    // choices; while one is open the row is not drawn, so a tap on the panel changes no choice.
    // Each board says in every GUI call whether its panel is open; the row follows from the next.
    enum class StartPanel : uint32_t { Practice = 1, Statistics = 2 };
    void showStartPanel(StartPanel panel, bool open) {
        const auto bit = static_cast<uint32_t>(panel);
        startPanels_ = open ? startPanels_ | bit : startPanels_ & ~bit;
    }
    bool choicesCovered() const { return startPanels_ != 0; }

    // ---- Sound ----
    void playSound(Ref<AudioClip> clip);

    // ---- Turn rules and the computer's aim ----
    // Scores the dart in dartScore/dartMultiplier for the player who is up, by the rules on screen.
    DartOutcome scoreDart();
    // The screen point (pixels, z 0) the computer aims its next dart at: where computerAim
    // (game/ComputerLevels.h) says for its level, its count and the darts in hand; in another
    // game, where that game's computer aim says.
    Vector3 chooseComputerTarget();
    // The screen point of an area: the aim table's entry, or the board's centre for the bulls.
    Vector3 aimPointOf(const board::AreaHit& area);
    // One coordinate from computerAimTable: axis 1 gives x, any other y.
    float lookUpAimCoordinate(int32_t number, std::string_view areaLetter, int32_t axis);

    // ---- Throw input and aiming ----
    void startAim(Vector3 screenPoint);
    void aimAt(Vector3 screenPoint);
    void randomizeAim();
    void gaugeStep(float& value, float speed);
    void computerTurnStep();
    // The release of a dart: the landing point from the aim point and the two gauge values, its
    // score from what lies under it. The touch player's form enters Flight before the hit test,
    // the computer's after it.
    void releaseDart(bool touchPlayer);
    void hitTest(Vector3 landingPoint);
    // The computer's dart at levels 1 to 8: its own target and a round scatter, then the release.
    void throwAtLevel();

    // ---- Flight and landing ----
    void flyDart(Ref<GameObject> dart);
    void actOnLanding(DartOutcome outcome, Ref<GameObject> dart);
    void setUpFall(Ref<GameObject> dart);
    void dropDart(Vector3 from, Vector3 to, Ref<GameObject> dart);
    void turnPauseStep();

    // ---- Staging ----
    void stageNextDart();
    void changeTurn();
    void newGame();
    void stageAt(Ref<GameObject> dart, Ref<Transform> marker);
    // Puts the current player's dart `number` (1 to 3) in the board at a landing point, as its
    // flight would have left it: for a match taken up again in the middle of a turn.
    void showLandedDart(int32_t number, double landingX, double landingY);

    // ---- Scoreboard ----
    // Hundreds (1), tens (2) or ones (3) digit of a number from 0 to 999; 0 otherwise.
    int32_t digitOf(int32_t number, int32_t position);
    // The scoreboard's parts for the match options: the panel of a player, the legs won, the
    // start screen's row of choices, and the leg-over screen of a match (false: the one-leg
    // game's own screen).
    Ref<Texture> panelOf(int32_t player);
    void drawLegsWon();
    void drawMatchOptions(std::vector<Command>& tapped);
    bool drawMatchLegOver(std::vector<Command>& tapped);
    // What a button of any screen asks for: a match of 301 or 501, the next leg, play again, or
    // the next value of an option.
    void apply(Command command);

    // ---- State ----
    // The controller's state, in groups. The scene file and the driver's `set` and `state` reach
    // every field by name through serializedFields(); the rest of the game reads it here.

    // The scene's darts and the markers they move between.
    struct SceneRig {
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
    };
    // The scoreboard's and the match screens' images.
    struct ScoreboardArt {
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
        Ref<Texture> startScreen;
        Ref<Texture> playerOneWinsBanner;
        Ref<Texture> playerTwoWinsBanner;
        Array<Ref<Texture>> twoPlayerPanels;  // "PLAYER 1" and "PLAYER 2" panels for a game of two
        Array<Ref<Texture>> legOverBanners;   // see MatchScreens.h for the order
        Ref<Texture> legWonMark;              // a leg won, above a player's panel
        Ref<Texture> legToWinMark;            // a leg still to win
        Ref<Texture> choiceFont;              // the glyph atlas the start screen's choices are written in
    };
    struct Sounds {
        Ref<AudioClip> dartHitSound;
        Ref<AudioClip> startSound;
        Ref<AudioClip> turnOverSound;
        Ref<AudioClip> bustSound;
        Ref<AudioClip> playerOneWinSound;
        Ref<AudioClip> playerTwoWinSound;
    };
    // The dart in hand: the gauges, and the computer's aim table and wait.
    struct Throwing {
        float horizontalAim = 0;
        float verticalAim = 0;
        bool gaugeRising = true;
        float verticalGaugeSpeed = 0;
        float horizontalGaugeSpeed = 0;
        Array<String> computerAimTable;
        float computerDelayTimer = 0;
        float computerDelay = 0;
    };
    // The dart on its way: its flight, its fall off the board, and the pause after a turn.
    struct Flight {
        float flightSpeed = 0;
        float flightProgress = 0;
        float turnPauseDuration = 0;
        float turnPauseTimer = 0;
        float fallProgress = 0;
        Vector3 fallEnd;
        Vector3 fallStart;
        float fallSpeed = 0;
        Vector3 fallSpin;
    };
    // The standing on the scoreboard: the mirror of the rules on screen (read into them before a
    // rule is applied, written from them after), the legs won and the state machine.
    struct Standing {
        int32_t currentPlayer = 0;
        int32_t gameState = 0;
        int32_t dartNumber = 0;
        int32_t dartScore = 0;
        int32_t playerOneRemaining = 0;
        int32_t playerOneTurnStart = 0;
        int32_t turnTotal = 0;
        int32_t playerTwoRemaining = 0;
        int32_t playerTwoTurnStart = 0;
        int32_t dartMultiplier = 0;
        int32_t winner = 0;
        int32_t playerOneLegs = 0;
        int32_t playerTwoLegs = 0;
        int32_t legStartCount = 0;  // 301 or 501: every leg of the match starts from it
        int32_t legStarter = 1;     // who threw first in this leg
    };
    const SceneRig& rig() const { return rig_; }
    const ScoreboardArt& art() const { return art_; }
    const Sounds& sounds() const { return sounds_; }
    const Throwing& throwing() const { return throwing_; }
    const Flight& flight() const { return flight_; }
    const Standing& standing() const { return standing_; }

    // The match options (their fields are named after the options' members).
    const MatchOptions& options() const { return options_; }
    // The player's own choices; `borrowed`: a tour match's (its opponent's level and legs), not to
    // be kept as the player's settings.
    void setOptions(const MatchOptions& options, bool borrowed = false) {
        options_ = options;
        optionsBorrowed_ = borrowed;
    }
    bool optionsBorrowed() const { return optionsBorrowed_; }
    // The leg and match statistics, fed by the match's events.
    const Statistics& statistics() const { return statistics_; }
    // How far each player's darts land from where they aimed, for the advice fitted to them
    // (player 1 first).
    const std::array<AccuracyEstimate, 2>& accuracy() const { return accuracy_; }
    // A player's spread as it was known before this game (1 or 2): from their own earlier darts.
    void setAccuracy(int32_t player, const AccuracyEstimate& estimate) { accuracy_[player == 2 ? 1 : 0] = estimate; }

private:
    SceneRig rig_;
    ScoreboardArt art_;
    Sounds sounds_;
    Throwing throwing_;
    Flight flight_;
    Standing standing_;
    MatchOptions options_;
    bool optionsBorrowed_ = false;
    Statistics statistics_;
    std::array<AccuracyEstimate, 2> accuracy_;

    // The fields that mirror the match: read into it before a rule is applied, written from it after.
    void pullMatch();
    void pushMatch();

    void useRules(Rules& rules);
    // The dart just released or landed scores `score` (and `multiplier`, unless 0) instead of
    // what this phone made of it.
    void scoreAsVerdict(int32_t score, int32_t multiplier);

    Match match_;
    Rules* rules_ = &match_;                               // the game on screen: the match, or the caller's
    std::array<Seat, 2> seats_{Seat::Touch, Seat::Touch};  // another game's seats, or a match's taken up
    bool seatsGiven_ = false;                       // the match's seats are seats_ (a match taken up), not the options'
    ReleaseListener releaseListener_;               // told of every touch release while darts await verdicts
    bool verdictDue_ = false;                       // the touch dart in flight or at the board waits for its verdict
    ComputerAim computerAim_;                       // another game's computer aim; none: the match's
    EventHub events_;                               // every event of the rules on screen
    MatchSubscription relay_;                       // hands the rules' events on to events_
    std::pair<int32_t, int32_t> pulledTurn_{1, 1};  // the rules' player and dart when the fields were read
    bool turnVoided_ = false;           // the last dart was a bust: the turn panel reads 0 until the change of turn
    uint32_t startPanels_ = 0;          // the start screen's panels open over the choices, a bit each
    MatchSubscription mirror_;          // writes the fields at every event, before anyone hears it
    MatchSubscription statisticsFeed_;  // then the statistics hear it
};

// Registers the game's components (MatchController, BoardSegment, Callouts, DartLooks, StatsBoard,
// PracticeBoard) with a scene registry.
void registerGameComponents(engine::ComponentRegistry& registry);

}  // namespace game
