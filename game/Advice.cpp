#include "game/Advice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

// Kept small: the browser downloads this code, so no containers or text beyond what the hint
// itself needs.
namespace game {

using board::AreaHit;

namespace dartboard {

namespace {
constexpr size_t offBoard = 62;  // the landing chances' last entry: off the scoring area

// Beds are numbered for the tables: S, D, T of 1 to 20 in turn, then the outer bull and the bull;
// a miss is offBoard.
size_t indexOfBed(const AreaHit& bed) {
    if (bed.missed()) return offBoard;
    if (bed.number == board::bullNumber) return bed.multiplier == 2 ? 61 : 60;
    const size_t ring = bed.multiplier == 1 ? 0 : bed.multiplier == 2 ? 1 : 2;
    return size_t(bed.number - 1) * 3 + ring;
}
AreaHit bedOfIndex(size_t index) {
    if (index >= 60) return {board::bullNumber, index == 61 ? 2 : 1};
    return {int32_t(index / 3) + 1, int32_t(index % 3) + 1};
}
}  // namespace

const std::vector<AreaHit>& everyBed() {
    static const std::vector<AreaHit> beds = [] {
        std::vector<AreaHit> out;
        for (size_t i = 0; i < 62; ++i) out.push_back(bedOfIndex(i));
        return out;
    }();
    return beds;
}

board::PointMm aimPoint(const AreaHit& bed) {
    using namespace board;
    double r = 0, angle = 0;
    if (bed.number == bullNumber) {
        r = bed.multiplier == 2 ? 0 : (bullRadiusMm + outerBullRadiusMm) / 2;
    } else {
        angle = screenAngleOf(bed.number);
        r = bed.multiplier == 3   ? (trebleInnerMm + trebleOuterMm) / 2
            : bed.multiplier == 2 ? (doubleInnerMm + doubleOuterMm) / 2
                                  : (trebleOuterMm + doubleInnerMm) / 2;  // a single: its big outer bed
    }
    return pointAt(r, angle);
}

}  // namespace dartboard

namespace {

using dartboard::bedOfIndex;
using dartboard::indexOfBed;
using dartboard::offBoard;

constexpr double degrees = std::numbers::pi / 180;

// Whether any darts finish a count, built up from one dart (a double or the bull) to three.
const bool* finishableRow(int32_t darts) {
    static bool table[4][AdviceTable::highestCount + 1];
    static bool built = false;
    if (!built) {
        for (int32_t d = 1; d <= 3; ++d)
            for (int32_t c = 2; c <= AdviceTable::highestCount; ++c) {
                bool yes = table[d - 1][c];
                for (size_t b = 0; b < 62 && !yes; ++b) {
                    const AreaHit bed = bedOfIndex(b);
                    const int32_t left = c - bed.points();
                    yes = (left == 0 && bed.isDouble()) || (left >= 2 && table[d - 1][left]);
                }
                table[d][c] = yes;
            }
        built = true;
    }
    return table[darts];
}

// Where the count stands after a dart lands in `bed`: -1 for a finish, -2 for a bust.
int32_t after(int32_t count, const AreaHit& bed) {
    const int32_t left = count - bed.points();
    if (left == 0) return bed.isDouble() ? -1 : -2;
    return left < 2 ? -2 : left;
}

}  // namespace

bool AdviceTable::finishable(int32_t count, int32_t darts) {
    if (count < 2 || count > highestCount || darts < 1) return false;
    return finishableRow(std::min(darts, 3))[count];
}

AdviceTable::AdviceTable(double scatterMm) : scatter_(std::clamp(scatterMm, 1.0, 200.0)) {
    // The landing chances: the scatter's density summed over a polar grid of the board, each
    // ring cut into bands of a millimetre or two and each band into one-degree steps (the bulls
    // into fewer), fine against the scatter of any thrower the game models.
    using namespace board;
    struct Band {
        double inner, outer, step;
        int angles;
    };
    const Band bands[] = {{0, bullRadiusMm, 1.6, 36},
                          {bullRadiusMm, outerBullRadiusMm, 1.6, 90},
                          {outerBullRadiusMm, trebleInnerMm, 2, 360},
                          {trebleInnerMm, trebleOuterMm, 1, 360},
                          {trebleOuterMm, doubleInnerMm, 2, 360},
                          {doubleInnerMm, doubleOuterMm, 1, 360}};
    PointMm aims[bedCount];
    for (size_t a = 0; a < bedCount; ++a) aims[a] = dartboard::aimPoint(bedOfIndex(a));
    const double twoVariance = 2 * scatter_ * scatter_;
    const double norm = 1 / (std::numbers::pi * twoVariance);
    const double reach2 = 36 * scatter_ * scatter_;  // six deviations: nothing further counts
    for (const Band& band : bands) {
        const int rings = static_cast<int>(std::ceil((band.outer - band.inner) / band.step - 1e-9));
        const double dr = (band.outer - band.inner) / rings, dAngle = 360.0 / band.angles;
        for (int i = 0; i < rings; ++i) {
            const double r0 = band.inner + dr * i, r1 = r0 + dr, r = (r0 + r1) / 2;
            const double area = 0.5 * (r1 * r1 - r0 * r0) * dAngle * degrees * norm;
            for (int j = 0; j < band.angles; ++j) {
                const double angle = dAngle * (j + 0.5);
                const PointMm p = pointAt(r, angle);
                const size_t bed = indexOfBed(areaAtPolar(r, angle));
                for (size_t a = 0; a < bedCount; ++a) {
                    const double dx = p.x - aims[a].x, dy = p.y - aims[a].y, d2 = dx * dx + dy * dy;
                    if (d2 < reach2) landing_[a][bed] += area * std::exp(-d2 / twoVariance);
                }
            }
        }
    }
    for (auto& chances : landing_) {
        double onBoard = 0;
        for (size_t b = 0; b < bedCount; ++b) onBoard += chances[b];
        if (onBoard > 1) {
            for (size_t b = 0; b < bedCount; ++b) chances[b] /= onBoard;
            onBoard = 1;
        }
        chances[offBoard] = 1 - onBoard;
    }

    // Finishing this visit: from one dart in hand up, each count's best aim given the best aims
    // of the darts after it. Setting up: with no darts left the value of a count is the chance of
    // finishing it next visit, plus a hair for each point less, so that far out the most points
    // win.
    for (int pass = 0; pass < 2; ++pass) {
        const bool finishing = pass == 0;
        if (!finishing)
            for (int32_t c = 2; c <= highestCount; ++c)
                setUp_[0][size_t(c)].value =
                    finish_[3][size_t(c)].value + 1e-6 * double(highestCount - c) / highestCount;
        for (int32_t d = 1; d <= 3; ++d)
            for (int32_t c = 2; c <= highestCount; ++c) {
                if (finishing && !finishable(c, d)) continue;
                Choice best{0, -1};
                for (size_t a = 0; a < bedCount; ++a) {
                    const double v = valueAiming(c, d, a, finishing);
                    if (v > best.value + 1e-15) best = {static_cast<int32_t>(a), v};
                }
                (finishing ? finish_ : setUp_)[size_t(d)][size_t(c)] = best;
            }
    }
}

double AdviceTable::valueAiming(int32_t count, int32_t darts, size_t aim, bool finishing) const {
    const auto& chances = landing_[aim];
    const auto& next = finishing ? finish_[size_t(darts - 1)] : setUp_[size_t(darts - 1)];
    // A bust sends the count back to where the visit began; set-up values take it as the count
    // now, which is near enough to rank the darts.
    const double bust = finishing ? 0 : setUp_[0][size_t(count)].value;
    double v = chances[offBoard] * next[size_t(count)].value;
    for (size_t b = 0; b < bedCount; ++b) {
        if (chances[b] == 0) continue;
        const int32_t left = after(count, bedOfIndex(b));
        v += chances[b] * (left == -1 ? 1.0 : left == -2 ? bust : next[size_t(left)].value);
    }
    return v;
}

double AdviceTable::finishChance(int32_t count, int32_t darts) const {
    if (!finishable(count, darts)) return 0;
    return finish_[size_t(std::min(darts, 3))][size_t(count)].value;
}

double AdviceTable::finishChanceAiming(int32_t count, int32_t darts, const AreaHit& first) const {
    if (!finishable(count, darts) || first.missed() || !first.valid()) return 0;
    return valueAiming(count, std::min(darts, 3), indexOfBed(first), true);
}

AreaHit AdviceTable::bestAim(int32_t count, int32_t darts) const {
    if (count < 2 || darts < 1) return {20, 3};
    darts = std::min(darts, 3);
    count = std::min(count, highestCount);
    const auto& table = finishable(count, darts) ? finish_ : setUp_;
    return bedOfIndex(size_t(table[size_t(darts)][size_t(count)].aim));
}

double AdviceTable::landingChance(const AreaHit& aim, const AreaHit& bed) const {
    if (aim.missed() || !aim.valid() || !bed.valid()) return 0;
    return landing_[indexOfBed(aim)][indexOfBed(bed)];
}

AdviceTable::Route AdviceTable::plannedRoute(int32_t count, int32_t darts, size_t first) const {
    // The darts as planned: each one hitting its bed, the next aimed at the best bed for what
    // that leaves. A dart is named by where it is aimed: the bull's centre is "BULL" even when
    // most of its chance comes from the 25 round it (61: the bull itself would leave 11), and
    // then the plan goes on from the 25.
    Route route;
    int32_t left = count;
    size_t aim = first;
    for (int32_t d = darts; d >= 1; --d) {
        const AreaHit bed = bedOfIndex(aim);
        int32_t points = bed.points();
        if (aim == 61 && left != 50 && d > 1) {
            const auto wayThrough = [&](size_t landed) {
                const int32_t next = after(left, bedOfIndex(landed));
                const double worth = next < 0 ? (next == -1 ? 1.0 : 0.0) : finish_[size_t(d - 1)][size_t(next)].value;
                return landing_[aim][landed] * worth;
            };
            if (wayThrough(60) > wayThrough(61)) {
                points = 25;
                route.onOuterBull |= 1u << route.darts.size();
            }
        }
        route.darts.push_back(bed);
        left -= points;
        if (left <= 1 || d == 1 || !finishable(left, d - 1)) break;
        aim = size_t(finish_[size_t(d - 1)][size_t(left)].aim);
    }
    const bool lastOnOuter = (route.onOuterBull >> (route.darts.size() - 1)) & 1u;
    if (left != 0 || lastOnOuter || !route.darts.back().isDouble()) return {};
    return route;
}

std::vector<AreaHit> AdviceTable::landings(const Route& route) {
    std::vector<AreaHit> beds = route.darts;
    for (size_t i = 0; i < beds.size(); ++i)
        if ((route.onOuterBull >> i) & 1u) beds[i] = {board::bullNumber, 1};
    return beds;
}

Advice AdviceTable::advise(int32_t count, int32_t darts) const {
    Advice advice;
    if (count < 2 || darts < 1 || count > highestCount) return advice;
    darts = std::min(darts, 3);
    if (!finishable(count, darts)) {
        if (count > 170) return advice;  // far out there is nothing to say but score
        const Choice choice = setUp_[size_t(darts)][size_t(count)];
        const AreaHit aim = bedOfIndex(size_t(choice.aim));
        advice.kind = darts == 3 ? Advice::NoThreeDarter : Advice::SetUp;
        advice.route = {aim};
        // A set-up dart at the bull leaves what the bull most of its worth comes from leaves.
        int32_t points = aim.points();
        if (choice.aim == 61 && count > 52) {
            const auto& next = setUp_[size_t(darts - 1)];
            if (landing_[61][60] * next[size_t(count - 25)].value > landing_[61][61] * next[size_t(count - 50)].value) {
                points = 25;
                advice.routeOnOuterBull = 1;
            }
        }
        advice.leaves = count - points;
        return advice;
    }
    const Choice best = finish_[size_t(darts)][size_t(count)];
    advice.kind = Advice::Finish;
    size_t shown = size_t(best.aim);
    Route route = plannedRoute(count, darts, shown);
    advice.chance = best.value;
    if (route.darts.empty()) {
        // A wild thrower's best dart may go at a bed whose own hit busts (the bull on 27, for
        // the singles round it): the hint names the best first dart whose planned hits finish,
        // and when there is none the best dart alone.
        double bestFinishing = -1;
        for (size_t a = 0; a < bedCount; ++a) {
            const double v = valueAiming(count, darts, a, true);
            if (v <= bestFinishing) continue;
            Route planned = plannedRoute(count, darts, a);
            if (planned.darts.empty()) continue;
            route = std::move(planned);
            bestFinishing = v;
            shown = a;
        }
        if (route.darts.empty()) {
            route.darts = {bedOfIndex(shown)};
        } else {
            advice.chance = bestFinishing;
        }
    }
    advice.route = std::move(route.darts);
    advice.routeOnOuterBull = route.onOuterBull;
    // The next best first dart whose route is a different finish, when it is nearly as good:
    // within one and a half points of the hundred.
    for (size_t a = 0; a < bedCount; ++a) {
        const double v = valueAiming(count, darts, a, true);
        if (a == shown || v <= advice.alternativeChance || v > advice.chance || advice.chance - v > 0.015) continue;
        Route other = plannedRoute(count, darts, a);
        // A different finish lands in other beds: "25 D18" is no other way than "BULL (25) D18".
        if (other.darts.empty() || landings(other) == landings({advice.route, advice.routeOnOuterBull})) continue;
        advice.alternative = std::move(other.darts);
        advice.alternativeOnOuterBull = other.onOuterBull;
        advice.alternativeChance = v;
    }
    return advice;
}

int32_t Advice::plannedPoints(bool alternativeRoute) const {
    const std::vector<AreaHit>& darts = alternativeRoute ? alternative : route;
    const uint32_t outer = alternativeRoute ? alternativeOnOuterBull : routeOnOuterBull;
    int32_t sum = 0;
    for (size_t i = 0; i < darts.size(); ++i) sum += ((outer >> i) & 1u) ? 25 : darts[i].points();
    return sum;
}

std::vector<std::string> Advice::lines() const {
    std::string first, second;
    const auto name = [](const AreaHit& bed, uint32_t outer, size_t i) {
        return ((outer >> i) & 1u) ? std::string("BULL (25)") : bed.label();
    };
    for (size_t i = 0; i < route.size(); ++i) first += (first.empty() ? "" : " ") + name(route[i], routeOnOuterBull, i);
    if (kind == SetUp || kind == NoThreeDarter) first += " LEAVES " + std::to_string(leaves);
    if (kind == NoThreeDarter) return {"NO 3-DART FINISH", first};
    if (kind == None) return {};
    for (size_t i = 0; i < alternative.size(); ++i)
        second += (second.empty() ? "OR " : " ") + name(alternative[i], alternativeOnOuterBull, i);
    if (second.empty()) return {first};
    return {first, second};
}

double adviceBand(double scatterMm) {
    // Bands a few per cent wide: the advice hardly changes within one.
    const double s = std::clamp(scatterMm, 2.0, 120.0);
    const double step = s < 8 ? 0.25 : s < 20 ? 0.5 : 1;
    return std::round(s / step) * step;
}

const AdviceTable& adviceFor(double scatterMm) {
    static std::unique_ptr<AdviceTable> tables[16];
    static size_t made = 0;
    const double band = adviceBand(scatterMm);
    for (const std::unique_ptr<AdviceTable>& table : tables)
        if (table && table->scatterMm() == band) return *table;
    std::unique_ptr<AdviceTable>& slot = tables[made++ % 16];
    slot = std::make_unique<AdviceTable>(band);
    return *slot;
}

void AccuracyEstimate::add(double aimXMm, double aimYMm, double landXMm, double landYMm) {
    // A dart in the wall says the throw went wrong, not by how much: it counts as a miss by a
    // hand's width.
    const double dx = landXMm - aimXMm, dy = landYMm - aimYMm;
    sumSquares_ += std::min(dx * dx + dy * dy, 120.0 * 120.0);
    ++darts_;
}

double AccuracyEstimate::scatterMm() const {
    // For a round normal scatter the squared distance averages twice the variance per axis; the
    // default stands in for `priorDarts` darts, so a few darts only nudge it.
    const double prior = priorDarts * 2 * defaultScatterMm * defaultScatterMm;
    return std::sqrt((sumSquares_ + prior) / (2 * (double(darts_) + priorDarts)));
}

}  // namespace game
