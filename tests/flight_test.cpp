// The dart's flight and what its landing leads to, through the real scene: the next dart, the
// fall of a dart that scored nothing, the end-of-turn pause, a bust and a checkout.
//
// Frames here last 1/8 s, and the fixture sets the speeds and the pause it counts on, so that
// they come out in whole frames whatever the scene is tuned to:
// a flight (2.5 a second) gains 0.3125 a frame and reaches its target in its fourth step, a
// fall (2 a second) gains 0.25 and is over in its fifth step, and the pause of 1.5 s has had
// its twelve steps of 0.125 when its thirteenth changes the turn.
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;
using engine::Vector3;

namespace {

constexpr float frameTime = 0.125f;

template <class T>
using Ref = engine::Ref<T>;

class Landing : public ::testing::Test {
protected:
    void SetUp() override {
        t.driver().setFrameTime(frameTime);
        t.driver().setField("flightSpeed", "2.5");
        t.driver().setField("fallSpeed", "2");
        t.driver().setField("turnPauseDuration", "1.5");
        t.startLeg(501);
        soundsPlayed(t);
        // The computer's count apart from its turn-start count shows whether a landing
        // refreshes the turn-start counts.
        t.driver().setField("playerTwoRemaining", "400");
    }

    // Throws and runs to the frame in which the arrival is handled.
    void throwAndLand(const std::string& area, double horizontal = 0.25, double vertical = 0.25) {
        ASSERT_EQ(mc().state(), game::GameState::Aiming);
        exactThrow(t, area, horizontal, vertical);
        ASSERT_TRUE(t.runUntil([&] { return mc().state() != game::GameState::Flight; }));
    }

    std::string sound(Ref<engine::AudioClip> clip) { return clip->name(); }
    using Sounds = std::vector<std::string>;

    // Frames until the other player is up; fails the test if it does not happen.
    int framesUntilTurnChanges() {
        const int player = mc().standing().currentPlayer;
        int frames = 0;
        while (mc().standing().currentPlayer == player && frames < 1000) {
            t.driver().frames(1);
            ++frames;
        }
        EXPECT_NE(mc().standing().currentPlayer, player);
        return frames;
    }

    game::MatchController& mc() { return t.mc(); }
    TestGame t;
};

}  // namespace

TEST_F(Landing, CountedThirdDartEndsTheTurnWithAPauseThenTheComputerIsUp) {
    throwAndLand("T20");
    throwAndLand("T20");
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().dartHitSound), sound(mc().sounds().dartHitSound)}));
    throwAndLand("T20");

    EXPECT_EQ(mc().state(), game::GameState::TurnPause);
    EXPECT_EQ(mc().standing().playerOneRemaining, 321);
    EXPECT_EQ(mc().standing().playerOneTurnStart, 321);
    EXPECT_EQ(mc().standing().playerTwoTurnStart, 400);
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().dartHitSound), sound(mc().sounds().turnOverSound)}));
    // The pause's first step is made in the frame of the arrival.
    EXPECT_FLOAT_EQ(mc().flight().turnPauseTimer, frameTime);

    EXPECT_EQ(framesUntilTurnChanges(), 12);
    EXPECT_EQ(mc().state(), game::GameState::Aiming);
    EXPECT_EQ(mc().standing().dartNumber, 1);
    EXPECT_EQ(mc().standing().turnTotal, 0);
    EXPECT_EQ(mc().flight().turnPauseTimer, 0.0f);
    EXPECT_TRUE(soundsPlayed(t).empty());
}

struct BustCase {
    const char* name;
    int count;                       // at the start of the turn
    std::vector<std::string> darts;  // the last one busts
};

// A failing case prints by name, not as bytes.
void PrintTo(const BustCase& c, std::ostream* os) { *os << c.name; }

class Bust : public Landing, public ::testing::WithParamInterface<BustCase> {};

TEST_P(Bust, VoidsTheTurnPausesWithTheBustSoundThenTheComputerStartsItsTurn) {
    const BustCase& c = GetParam();
    t.driver().setField("playerOneRemaining", std::to_string(c.count));
    t.driver().setField("playerOneTurnStart", std::to_string(c.count));
    int points = 0;
    std::vector<Vector3> landed;
    for (const std::string& area : c.darts) {
        throwAndLand(area);
        points += mc().standing().dartScore;
        landed.push_back(positionOf(t, "DartLanding"));
    }
    const int bustDart = static_cast<int>(c.darts.size());

    EXPECT_EQ(mc().state(), game::GameState::TurnPause);
    Sounds expected(bustDart, sound(mc().sounds().dartHitSound));
    expected.push_back(sound(mc().sounds().bustSound));
    EXPECT_EQ(soundsPlayed(t), expected);
    // Every bust voids the whole turn: the count is back where the turn began.
    EXPECT_EQ(mc().standing().playerOneRemaining, c.count);
    EXPECT_EQ(mc().standing().playerOneTurnStart, c.count);
    EXPECT_EQ(mc().standing().playerTwoTurnStart, 501);  // a bust refreshes no turn-start count
    EXPECT_EQ(mc().standing().turnTotal, points);        // the bust dart's points still show until the turn changes

    // The thrown darts stay where they hit until the turn changes; the unthrown ones stay home.
    for (int frame = 0; frame < 11; ++frame) {
        t.driver().frames(1);
        ASSERT_EQ(mc().standing().currentPlayer, 1);
        for (int dart = 1; dart <= bustDart; ++dart)
            EXPECT_TRUE(samePoint(positionOf(t, dartName(1, dart)), landed[dart - 1])) << "pause frame " << frame;
    }
    for (int dart = bustDart + 1; dart <= 3; ++dart)
        EXPECT_TRUE(samePose(poseOf(t, dartName(1, dart)), scenePose(dartName(1, dart)))) << dart;

    t.driver().frames(1);
    EXPECT_EQ(mc().standing().currentPlayer, 2);
    EXPECT_EQ(mc().standing().dartNumber, 1);
    EXPECT_EQ(mc().state(), game::GameState::Aiming);
    EXPECT_EQ(mc().standing().turnTotal, 0);
    for (int dart = 1; dart <= 3; ++dart)
        EXPECT_TRUE(samePose(poseOf(t, dartName(1, dart)), scenePose(dartName(1, dart)))) << dart;
    EXPECT_TRUE(samePose(poseOf(t, "PlayerTwoDart1"), poseOf(t, "Toe")));
    EXPECT_TRUE(soundsPlayed(t).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Landing, Bust,
    ::testing::Values(BustCase{"FirstDartOvershoots", 40, {"T20"}},                    // 60 from 40
                      BustCase{"FirstDartLeavesOne", 41, {"D20"}},                     // 40 from 41
                      BustCase{"FirstDartZeroOnASingle", 20, {"S20"}},                 // 20 on a single
                      BustCase{"FirstDartZeroOnATreble", 60, {"T20"}},                 // 60 on a treble
                      BustCase{"SecondDartOvershoots", 60, {"S20", "T20"}},            // 40 left, then 60
                      BustCase{"SecondDartLeavesOne", 60, {"S19", "D20"}},             // 41 left, then 40
                      BustCase{"ThirdDartZeroOnASingle", 60, {"S20", "S20", "S20"}}),  // 20 left, then 20
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Landing, ThirdDartThatScoredNothingFallsBeforeThePause) {
    throwAndLand("T20");
    throwAndLand("T20");
    soundsPlayed(t);
    // Aimed at double 20 with the up-and-down gauge at 0: 0.25 higher, on the surround.
    throwAndLand("D20", 0.25, 0.0);
    ASSERT_EQ(mc().standing().dartScore, 0);

    // The turn-start counts are refreshed at the arrival, before the fall.
    EXPECT_EQ(mc().state(), game::GameState::Falling);
    EXPECT_EQ(mc().standing().playerOneTurnStart, 381);
    EXPECT_EQ(mc().standing().playerTwoTurnStart, 400);
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().dartHitSound)}));

    const Vector3 landing = positionOf(t, "DartLanding");
    int fallFrames = 0;
    while (mc().state() == game::GameState::Falling && fallFrames < 100) {
        t.driver().frames(1);
        ++fallFrames;
        if (mc().state() == game::GameState::Falling) {
            EXPECT_TRUE(soundsPlayed(t).empty()) << "fall frame " << fallFrames;
        }
    }
    EXPECT_EQ(fallFrames, 4);
    EXPECT_EQ(mc().state(), game::GameState::TurnPause);
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().turnOverSound)}));
    // The pause step comes before the fall step in a frame, so the pause starts counting next frame.
    EXPECT_EQ(mc().flight().turnPauseTimer, 0.0f);
    EXPECT_EQ(mc().flight().fallProgress, 0.0f);

    // It lies at the end of its fall through the pause and goes home with the others.
    const Vector3 rest{landing.x, double(landing.y) - 2.5, double(landing.z) + 0.5};
    EXPECT_TRUE(samePoint(positionOf(t, "PlayerOneDart3"), rest));
    EXPECT_EQ(framesUntilTurnChanges(), 13);
    for (int dart = 1; dart <= 3; ++dart)
        EXPECT_TRUE(samePose(poseOf(t, dartName(1, dart)), scenePose(dartName(1, dart)))) << dart;
}

class EarlyDartThatScoredNothing : public Landing, public ::testing::WithParamInterface<int> {};

TEST_P(EarlyDartThatScoredNothing, FallsThenTheNextDartIsInHandWithoutAPause) {
    const int missed = GetParam();
    for (int dart = 1; dart < missed; ++dart) throwAndLand("T20");
    soundsPlayed(t);
    throwAndLand("D20", 0.25, 0.0);
    ASSERT_EQ(mc().standing().dartScore, 0);
    EXPECT_EQ(mc().state(), game::GameState::Falling);
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().dartHitSound)}));

    int frames = 0;
    while (mc().state() == game::GameState::Falling && frames < 100) {
        t.driver().frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(mc().state(), game::GameState::Aiming);
    EXPECT_EQ(mc().standing().currentPlayer, 1);
    EXPECT_EQ(mc().standing().dartNumber, missed + 1);
    EXPECT_TRUE(samePose(poseOf(t, dartName(1, missed + 1)), poseOf(t, "Toe")));
    EXPECT_EQ(mc().throwing().horizontalAim, 0.25f);
    EXPECT_EQ(mc().throwing().verticalAim, 0.25f);
    EXPECT_EQ(mc().standing().playerTwoTurnStart, 501);
    EXPECT_TRUE(soundsPlayed(t).empty());
}

INSTANTIATE_TEST_SUITE_P(Landing, EarlyDartThatScoredNothing, ::testing::Values(1, 2),
                         [](const auto& testCase) { return "Dart" + std::to_string(testCase.param); });

class Checkout : public Landing, public ::testing::WithParamInterface<int> {};

TEST_P(Checkout, PlaysTheHitThenTheWinnersSoundAndEndsTheLegAtOnce) {
    const int finishingDart = GetParam();
    // Two treble 20s first when the double is the third dart.
    const int count = 40 + 120 * (finishingDart - 1) / 2;
    t.driver().setField("playerOneRemaining", std::to_string(count));
    t.driver().setField("playerOneTurnStart", std::to_string(count));
    for (int dart = 1; dart < finishingDart; ++dart) throwAndLand("T20");
    soundsPlayed(t);
    throwAndLand("D20");

    EXPECT_EQ(mc().state(), game::GameState::LegOver);
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().dartHitSound), sound(mc().sounds().playerOneWinSound)}));
    EXPECT_EQ(mc().standing().winner, 1);
    EXPECT_EQ(mc().standing().playerOneRemaining, 0);
    EXPECT_EQ(mc().flight().turnPauseTimer, 0.0f);
    EXPECT_EQ(mc().standing().playerTwoTurnStart, 501);  // a checkout is not a counted third dart

    const Vector3 landing = positionOf(t, "DartLanding");
    t.driver().frames(40);
    EXPECT_EQ(mc().state(), game::GameState::LegOver);
    EXPECT_EQ(mc().standing().currentPlayer, 1);
    EXPECT_TRUE(samePoint(positionOf(t, dartName(1, finishingDart)), landing));
    EXPECT_TRUE(soundsPlayed(t).empty());
}

INSTANTIATE_TEST_SUITE_P(Landing, Checkout, ::testing::Values(1, 3),
                         [](const auto& testCase) { return "Dart" + std::to_string(testCase.param); });

struct FlightCase {
    const char* name;
    double flightSpeed;
    int steps;  // flight steps, the release frame's included, until the dart is on its target
};

// A failing case prints by name, not as bytes.
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class Flight : public Landing, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(Flight, DartIsOnItsTargetForOneFrameBeforeTheArrivalIsHandled) {
    const FlightCase& c = GetParam();
    setFloatField(t, "flightSpeed", c.flightSpeed);
    const Vector3 from = positionOf(t, "Toe");
    exactThrow(t, "T20");
    const Vector3 target = positionOf(t, "DartLanding");

    int steps = 1;
    while (mc().flight().flightProgress < 1 && steps < 100) {
        // On the straight line from the throw point, facing the target.
        const double k = mc().flight().flightProgress;
        const Vector3 at = positionOf(t, "PlayerOneDart1");
        EXPECT_TRUE(samePoint(at, {from.x + (double(target.x) - from.x) * k, from.y + (double(target.y) - from.y) * k,
                                   from.z + (double(target.z) - from.z) * k}))
            << "step " << steps;
        const Vector3 forward = rotationOf(t, "PlayerOneDart1") * Vector3::forward();
        EXPECT_GT(Vector3::Dot(forward, (target - at).normalized()), 0.99999) << "step " << steps;
        EXPECT_EQ(mc().state(), game::GameState::Flight);
        EXPECT_TRUE(soundsPlayed(t).empty());
        t.driver().frames(1);
        ++steps;
    }
    EXPECT_EQ(steps, c.steps);

    // Put on the target, not beyond it, and not yet scored.
    EXPECT_TRUE(samePoint(positionOf(t, "PlayerOneDart1"), target, 1e-6));
    EXPECT_EQ(mc().state(), game::GameState::Flight);
    EXPECT_EQ(mc().standing().playerOneRemaining, 501);
    EXPECT_TRUE(soundsPlayed(t).empty());
    // Still facing the target from its last step on the way.
    if (c.steps > 1) {
        const Vector3 forward = rotationOf(t, "PlayerOneDart1") * Vector3::forward();
        EXPECT_GT(Vector3::Dot(forward, (target - from).normalized()), 0.99999);
    }

    t.driver().frames(1);
    EXPECT_EQ(soundsPlayed(t), Sounds({sound(mc().sounds().dartHitSound)}));
    EXPECT_EQ(mc().standing().playerOneRemaining, 441);
    EXPECT_EQ(mc().state(), game::GameState::Aiming);
    EXPECT_EQ(mc().standing().dartNumber, 2);
    EXPECT_EQ(positionOf(t, "PlayerOneDart1"), target);  // the arrival puts it on the target itself
}

INSTANTIATE_TEST_SUITE_P(Landing, Flight,
                         ::testing::Values(FlightCase{"SceneSpeed", 2.5, 4},      // 0.3125 a step
                                           FlightCase{"OneWholeStep", 8, 1},      // exactly 1
                                           FlightCase{"FarPastTheEnd", 100, 1}),  // 12.5
                         [](const auto& testCase) { return std::string(testCase.param.name); });
