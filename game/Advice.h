// Checkout advice fitted to the thrower: for every count and darts in hand, the route whose chance
// of finishing this visit is highest for a player whose darts scatter round the aim point by a
// given amount, worked out from a model of the board, not looked up in a fixed order.
//
// The board is the regulation board (board/BoardGeometry.h) in millimetres, seen from the oche:
// x to the right, y up, angles clockwise from the top, the 20 at the top. A thrower's darts land round the aim point
// with a round normal scatter (the same standard deviation in every direction). For each aim
// point (the middle of every bed) the chance of landing in each bed is integrated over a fine
// polar grid once; the best route then follows by working backwards from one dart in hand to
// three. Nothing here depends on the engine, so the tools and the tests use it as it is.
#pragma once

#include "board/AreaHit.h"
#include "board/BoardGeometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

// A bed to aim at or to land in is what a dart hits (board/AreaHit.h): a number 1 to 20, or 25
// for the bulls (multiplier 1 the outer bull, 2 the bull), and its ring's multiplier. A hint
// names it as a player reads it, AreaHit::label(): "T20", "D16", "19", "25", "BULL".

namespace dartboard {

// Where a player aims for a bed: its middle (a single's big outer bed, the outer bull's middle
// above the bull).
board::PointMm aimPoint(const board::AreaHit& bed);

// Every bed: for each number its single, double and treble, then the outer bull and the bull.
const std::vector<board::AreaHit>& everyBed();

}  // namespace dartboard

// What the game tells the player who is up.
struct Advice {
    enum Kind {
        None,          // nothing to say (no darts in hand, or a count already finished)
        Finish,        // a finish is on with the darts in hand: `route`, maybe `alternative`
        SetUp,         // no finish with these darts: `route` holds the one dart that leaves most
        NoThreeDarter  // a count no three darts finish (159, 162, ...): the set-up dart as well
    };
    Kind kind = None;
    std::vector<board::AreaHit> route;        // Finish: the darts to throw; SetUp: the one dart
    std::vector<board::AreaHit> alternative;  // a second finish almost as good, empty when there is none
    // The route's darts name where to aim; a dart aimed at the bull's centre may be planned on
    // the outer bull round it, when most of its chance comes from the 25 (61 at 7 mm: aim at the
    // bull, and the 25 leaves D18). Bit i set: dart i of the route (or the alternative) is one.
    uint32_t routeOnOuterBull = 0, alternativeOnOuterBull = 0;
    double chance = 0;  // Finish: the chance of finishing this visit by `route`
    double alternativeChance = 0;
    int32_t leaves = 0;  // SetUp: the count the set-up dart leaves when it hits its bed

    // The hint's lines as drawn: the route, then "OR" and the alternative ("T17 T20 D15",
    // "OR T20 T17 D15"); the set-up dart and what it leaves ("BULL LEAVES 16"), after
    // "NO 3-DART FINISH" on a count no three darts finish. A bull dart planned on its 25 reads
    // "BULL (25)": aim at the bull, the count goes on from the 25.
    std::vector<std::string> lines() const;
    // The lines as one, a space between them.
    // What the route's darts (or the alternative's) take off when each lands as planned.
    int32_t plannedPoints(bool alternativeRoute = false) const;
    std::string text() const {
        std::string out;
        for (const std::string& line : lines()) out += (out.empty() ? "" : " ") + line;
        return out;
    }
};

// The best routes for one thrower.
class AdviceTable {
public:
    static constexpr int32_t highestCount = 501;

    // Works the whole table out for darts that scatter by `scatterMm` (standard deviation on each
    // axis, millimetres; clamped to 1..200).
    explicit AdviceTable(double scatterMm);

    double scatterMm() const { return scatter_; }

    // The chance of finishing `count` this visit with `darts` (1 to 3) in hand, aiming each dart
    // at its best bed.
    double finishChance(int32_t count, int32_t darts) const;
    // The same when the next dart goes at `first` and the rest at their best beds.
    double finishChanceAiming(int32_t count, int32_t darts, const board::AreaHit& first) const;
    // The bed to aim the next dart at: the best route's first dart when a finish is on, else the
    // dart whose landing leaves the best chance of finishing next visit (most points while far out).
    board::AreaHit bestAim(int32_t count, int32_t darts) const;
    // Whether any darts at all finish `count` with `darts` in hand.
    static bool finishable(int32_t count, int32_t darts);

    // What the hint says to the player with `count` left and `darts` in hand.
    Advice advise(int32_t count, int32_t darts) const;

    // The chance of landing in `bed` when aiming at `aim`, as the table integrated it; for a
    // miss, of landing off the scoring area.
    double landingChance(const board::AreaHit& aim, const board::AreaHit& bed) const;

private:
    static constexpr size_t bedCount = 62;  // dartboard::everyBed()
    struct Choice {
        int32_t aim = 0;  // index into dartboard::everyBed()
        double value = 0;
    };
    double valueAiming(int32_t count, int32_t darts, size_t aim, bool finishing) const;
    struct Route {
        std::vector<board::AreaHit> darts;
        uint32_t onOuterBull = 0;
    };
    // The darts as planned from a first dart at `first`, each hitting what it aims at (a bull
    // dart maybe its 25); empty when they do not finish the count.
    Route plannedRoute(int32_t count, int32_t darts, size_t first) const;
    // The beds a route's darts land in as planned.
    static std::vector<board::AreaHit> landings(const Route& route);

    double scatter_;
    // [aim][bed, then off the board]: the chance of landing there.
    std::array<std::array<double, bedCount + 1>, bedCount> landing_{};
    // [darts][count]: the best chance of finishing this visit, and the best set-up value.
    std::array<std::array<Choice, highestCount + 1>, 4> finish_{}, setUp_{};
};

// The table for a thrower of about `scatterMm`, worked out once for each band of accuracy and
// kept (the bands are a few per cent of scatter wide, so the advice is the same within one).
// The last 16 bands asked for are kept; for the game's one thread.
const AdviceTable& adviceFor(double scatterMm);
// The scatter the band of `scatterMm` is worked out for: quarter millimetres up to 8 mm, half
// millimetres up to 20, whole ones beyond (within 2 to 120).
double adviceBand(double scatterMm);

// A player's accuracy from their own darts: where each was aimed and where it landed. Until
// enough darts are in, the estimate leans towards `defaultScatterMm`, a pub player of about a
// 50 average; the default weighs as three darts, so that a thrower of 7 mm reads within a
// millimetre and a half of it after 60 darts (about 7.6 mm, give or take half a millimetre).
class AccuracyEstimate {
public:
    static constexpr double defaultScatterMm = 15;
    static constexpr double priorDarts = 3;  // the default counts as this many darts

    AccuracyEstimate() = default;
    // An estimate as kept: `darts` darts whose squared distances from their aim points sum to
    // `sumSquares` mm squared (both 0 or more).
    AccuracyEstimate(int32_t darts, double sumSquares) : darts_(darts), sumSquares_(sumSquares) {}

    void add(double aimXMm, double aimYMm, double landXMm, double landYMm);
    int32_t darts() const { return darts_; }
    double sumSquares() const { return sumSquares_; }
    friend bool operator==(const AccuracyEstimate&, const AccuracyEstimate&) = default;
    // The standard deviation per axis of a round normal scatter with the darts' spread.
    double scatterMm() const;
    void clear() { *this = AccuracyEstimate{}; }

private:
    int32_t darts_ = 0;
    double sumSquares_ = 0;  // of the distance from aim to landing, mm squared
};

}  // namespace game
