#include "game/Advice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace game {

std::string Bed::name() const {
    if (number == 25) return ring == 'D' ? "BULL" : "25";
    if (ring == 'S') return std::to_string(number);
    return std::string(1, ring) + std::to_string(number);
}

namespace dartboard {

namespace {
constexpr double degrees = std::numbers::pi / 180;
constexpr size_t offBoard = 62;  // the landing chances' last entry: off the scoring area

size_t indexOfBed(const Bed& bed) {
    if (bed.number == 25) return bed.ring == 'D' ? 61 : 60;
    const size_t ring = bed.ring == 'S' ? 0 : bed.ring == 'D' ? 1 : 2;
    return size_t(bed.number - 1) * 3 + ring;
}
}  // namespace

const std::vector<Bed>& everyBed() {
    static const std::vector<Bed> beds = [] {
        std::vector<Bed> out;
        for (int32_t n = 1; n <= 20; ++n)
            for (char ring : {'S', 'D', 'T'}) out.push_back({n, ring});
        out.push_back({25, 'S'});
        out.push_back({25, 'D'});
        return out;
    }();
    return beds;
}

namespace {
double screenAngleOf(int32_t number) {
    for (size_t k = 0; k < numbersClockwise.size(); ++k)
        if (numbersClockwise[k] == number) return 18.0 * double(k);
    return 0;
}

// The bed at radius r (mm) and angle (degrees clockwise from the top, 0 to 360).
std::optional<Bed> bedAtPolar(double r, double angle) {
    if (r >= doubleOuterMm) return std::nullopt;
    if (r < bullMm) return Bed{25, 'D'};
    if (r < outerBullMm) return Bed{25, 'S'};
    const auto k = static_cast<size_t>(std::floor((angle + 9) / 18)) % numbersClockwise.size();
    const int32_t number = numbersClockwise[k];
    if (r < trebleInnerMm) return Bed{number, 'S'};
    if (r < trebleOuterMm) return Bed{number, 'T'};
    if (r < doubleInnerMm) return Bed{number, 'S'};
    return Bed{number, 'D'};
}
}  // namespace

std::optional<Bed> bedAt(double xMm, double yMm) {
    double angle = std::atan2(xMm, yMm) / degrees;
    if (angle < 0) angle += 360;
    return bedAtPolar(std::hypot(xMm, yMm), angle);
}

PointMm aimPoint(const Bed& bed) {
    double r = 0, angle = 0;
    if (bed.number == 25) {
        r = bed.ring == 'D' ? 0 : (bullMm + outerBullMm) / 2;
    } else {
        angle = screenAngleOf(bed.number);
        r = bed.ring == 'T'   ? (trebleInnerMm + trebleOuterMm) / 2
            : bed.ring == 'D' ? (doubleInnerMm + doubleOuterMm) / 2
                              : (trebleOuterMm + doubleInnerMm) / 2;  // a single: its big outer bed
    }
    return {r * std::sin(angle * degrees), r * std::cos(angle * degrees)};
}

}  // namespace dartboard

namespace {

using dartboard::everyBed;

// One cell of the polar grid the landing chances are summed over: its middle, its area and
// the bed it lies in.
struct Cell {
    double x, y, area;
    size_t bed;
};

// Each ring cut into bands of at most a millimetre or two, and each band into one-degree
// steps (the bulls into fewer): fine against the scatter of any thrower the game models.
const std::vector<Cell>& grid() {
    static const std::vector<Cell> cells = [] {
        struct Band {
            double inner, outer, step;
            int angles;
        };
        using namespace dartboard;
        const Band bands[] = {{0, bullMm, 1.6, 36},
                              {bullMm, outerBullMm, 1.6, 90},
                              {outerBullMm, trebleInnerMm, 2, 360},
                              {trebleInnerMm, trebleOuterMm, 1, 360},
                              {trebleOuterMm, doubleInnerMm, 2, 360},
                              {doubleInnerMm, doubleOuterMm, 1, 360}};
        std::vector<Cell> out;
        for (const Band& band : bands) {
            const int rings = static_cast<int>(std::ceil((band.outer - band.inner) / band.step - 1e-9));
            const double dr = (band.outer - band.inner) / rings, dAngle = 360.0 / band.angles;
            for (int i = 0; i < rings; ++i) {
                const double r0 = band.inner + dr * i, r1 = r0 + dr, r = (r0 + r1) / 2;
                const double area = 0.5 * (r1 * r1 - r0 * r0) * dAngle * degrees;
                for (int j = 0; j < band.angles; ++j) {
                    const double angle = dAngle * (j + 0.5);
                    const Bed bed = *bedAtPolar(r, angle);
                    out.push_back({r * std::sin(angle * degrees), r * std::cos(angle * degrees), area,
                                   dartboard::indexOfBed(bed)});
                }
            }
        }
        return out;
    }();
    return cells;
}

// Whether any darts finish a count: built up from one dart (a double or the bull) to three.
struct Finishable {
    std::array<std::array<bool, AdviceTable::highestCount + 1>, 4> table{};
    Finishable() {
        for (int32_t d = 1; d <= 3; ++d)
            for (int32_t c = 2; c <= AdviceTable::highestCount; ++c) {
                bool yes = table[size_t(d - 1)][size_t(c)];
                for (const Bed& bed : everyBed()) {
                    if (yes) break;
                    const int32_t left = c - bed.points();
                    yes = (left == 0 && bed.isDouble()) || (left >= 2 && table[size_t(d - 1)][size_t(left)]);
                }
                table[size_t(d)][size_t(c)] = yes;
            }
    }
};

const Finishable& finishableTable() {
    static const Finishable table;
    return table;
}

// Where the count stands after a dart lands in `bed`: -1 for a finish, -2 for a bust.
int32_t after(int32_t count, const Bed& bed) {
    const int32_t left = count - bed.points();
    if (left == 0) return bed.isDouble() ? -1 : -2;
    return left < 2 ? -2 : left;
}

}  // namespace

bool AdviceTable::finishable(int32_t count, int32_t darts) {
    if (count < 2 || count > highestCount || darts < 1) return false;
    return finishableTable().table[size_t(std::min(darts, 3))][size_t(count)];
}

AdviceTable::AdviceTable(double scatterMm) : scatter_(std::clamp(scatterMm, 1.0, 200.0)) {
    const std::vector<Bed>& beds = everyBed();
    const std::vector<Cell>& cells = grid();
    const double twoVariance = 2 * scatter_ * scatter_;
    const double norm = 1 / (std::numbers::pi * twoVariance);
    const double reach2 = 36 * scatter_ * scatter_;  // six deviations: nothing further counts
    landing_.assign(beds.size(), std::vector<double>(beds.size() + 1, 0.0));
    for (size_t a = 0; a < beds.size(); ++a) {
        const dartboard::PointMm aim = dartboard::aimPoint(beds[a]);
        std::vector<double>& chances = landing_[a];
        for (const Cell& cell : cells) {
            const double dx = cell.x - aim.x, dy = cell.y - aim.y, d2 = dx * dx + dy * dy;
            if (d2 > reach2) continue;
            chances[cell.bed] += cell.area * norm * std::exp(-d2 / twoVariance);
        }
        double onBoard = 0;
        for (size_t b = 0; b < beds.size(); ++b) onBoard += chances[b];
        if (onBoard > 1) {
            for (size_t b = 0; b < beds.size(); ++b) chances[b] /= onBoard;
            onBoard = 1;
        }
        chances[dartboard::offBoard] = 1 - onBoard;
    }

    for (auto& row : finish_) row.assign(size_t(highestCount) + 1, Choice{});
    for (auto& row : setUp_) row.assign(size_t(highestCount) + 1, Choice{});
    // Finishing this visit: from one dart in hand up, each count's best aim given the best aims
    // of the darts after it.
    for (int32_t d = 1; d <= 3; ++d)
        for (int32_t c = 2; c <= highestCount; ++c) {
            if (!finishable(c, d)) continue;
            Choice best{0, -1};
            for (size_t a = 0; a < beds.size(); ++a) {
                const double v = valueAiming(c, d, a, true);
                if (v > best.value + 1e-12) best = {static_cast<int32_t>(a), v};
            }
            finish_[size_t(d)][size_t(c)] = best;
        }
    // Setting up: with no darts left the value of a count is the chance of finishing it next
    // visit, plus a hair for each point less, so that far out the most points win.
    for (int32_t c = 2; c <= highestCount; ++c)
        setUp_[0][size_t(c)].value = finish_[3][size_t(c)].value + 1e-6 * double(highestCount - c) / highestCount;
    for (int32_t d = 1; d <= 3; ++d)
        for (int32_t c = 2; c <= highestCount; ++c) {
            Choice best{0, -1};
            for (size_t a = 0; a < beds.size(); ++a) {
                const double v = valueAiming(c, d, a, false);
                if (v > best.value + 1e-15) best = {static_cast<int32_t>(a), v};
            }
            setUp_[size_t(d)][size_t(c)] = best;
        }
}

double AdviceTable::valueAiming(int32_t count, int32_t darts, size_t aim, bool finishing) const {
    const std::vector<Bed>& beds = everyBed();
    const std::vector<double>& chances = landing_[aim];
    const auto& next = finishing ? finish_[size_t(darts - 1)] : setUp_[size_t(darts - 1)];
    // A bust sends the count back to where the visit began; set-up values take it as the count
    // now, which is near enough to rank the darts.
    const double bust = finishing ? 0 : setUp_[0][size_t(count)].value;
    double v = chances[dartboard::offBoard] * next[size_t(count)].value;
    for (size_t b = 0; b < beds.size(); ++b) {
        if (chances[b] == 0) continue;
        const int32_t left = after(count, beds[b]);
        v += chances[b] * (left == -1 ? 1.0 : left == -2 ? bust : next[size_t(left)].value);
    }
    return v;
}

double AdviceTable::finishChance(int32_t count, int32_t darts) const {
    if (!finishable(count, darts)) return 0;
    return finish_[size_t(std::min(darts, 3))][size_t(count)].value;
}

double AdviceTable::finishChanceAiming(int32_t count, int32_t darts, const Bed& first) const {
    if (!finishable(count, darts)) return 0;
    return valueAiming(count, std::min(darts, 3), dartboard::indexOfBed(first), true);
}

Bed AdviceTable::bestAim(int32_t count, int32_t darts) const {
    if (count < 2 || darts < 1) return {20, 'T'};
    darts = std::min(darts, 3);
    count = std::min(count, highestCount);
    const auto& table = finishable(count, darts) ? finish_ : setUp_;
    return everyBed()[size_t(table[size_t(darts)][size_t(count)].aim)];
}

const std::vector<double>& AdviceTable::landingChances(const Bed& aim) const {
    return landing_[dartboard::indexOfBed(aim)];
}

std::vector<Bed> AdviceTable::plannedRoute(int32_t count, int32_t darts, size_t first) const {
    // The darts as planned: each one hitting its bed, the next aimed at the best bed for what
    // that leaves. A dart at the bull is planned as the outer bull when that is where most of
    // its chance comes from (61: "25 D18", the bull itself leaving 11 is the lesser way).
    std::vector<Bed> route;
    int32_t left = count;
    size_t aim = first;
    for (int32_t d = darts; d >= 1; --d) {
        Bed bed = everyBed()[aim];
        if (bed == Bed{25, 'D'} && left != 50 && d > 1) {
            const std::vector<double>& chances = landing_[aim];
            const auto wayThrough = [&](const Bed& landed) {
                const int32_t next = after(left, landed);
                return next < 0 ? (next == -1 ? 1.0 : 0.0) : finish_[size_t(d - 1)][size_t(next)].value;
            };
            const size_t outer = dartboard::indexOfBed({25, 'S'});
            if (chances[outer] * wayThrough({25, 'S'}) > chances[aim] * wayThrough(bed)) bed = {25, 'S'};
        }
        route.push_back(bed);
        left -= bed.points();
        if (left <= 1 || d == 1 || !finishable(left, d - 1)) break;
        aim = size_t(finish_[size_t(d - 1)][size_t(left)].aim);
    }
    if (left != 0 || !route.back().isDouble()) return {};
    return route;
}

Advice AdviceTable::advise(int32_t count, int32_t darts) const {
    Advice advice;
    if (count < 2 || darts < 1) return advice;
    darts = std::min(darts, 3);
    if (!finishable(count, darts)) {
        if (count > 170) return advice;  // far out there is nothing to say but score
        Bed aim = bestAim(count, darts);
        // A set-up dart at the bull is named by the bed most of its worth comes from, as above.
        if (aim == Bed{25, 'D'} && count > 52) {
            const auto worth = [&](const Bed& bed) {
                return landingChances(Bed{25, 'D'})[dartboard::indexOfBed(bed)] *
                       setUp_[size_t(darts - 1)][size_t(count - bed.points())].value;
            };
            if (worth({25, 'S'}) > worth(aim)) aim = {25, 'S'};
        }
        advice.kind = darts == 3 ? Advice::NoThreeDarter : Advice::SetUp;
        advice.route = {aim};
        advice.leaves = count - aim.points();
        return advice;
    }
    const Choice best = finish_[size_t(darts)][size_t(count)];
    advice.kind = Advice::Finish;
    advice.route = plannedRoute(count, darts, size_t(best.aim));
    advice.chance = best.value;
    // The next best first dart whose route is a different finish, when it is nearly as good:
    // within one and a half points of the hundred.
    double second = -1;
    for (size_t a = 0; a < everyBed().size(); ++a) {
        if (a == size_t(best.aim)) continue;
        const double v = valueAiming(count, darts, a, true);
        if (v <= second || best.value - v > 0.015) continue;
        std::vector<Bed> route = plannedRoute(count, darts, a);
        if (route.empty() || route == advice.route) continue;
        second = v;
        advice.alternative = std::move(route);
        advice.alternativeChance = v;
    }
    return advice;
}

std::string Advice::text() const {
    const auto join = [](const std::vector<Bed>& darts) {
        std::string out;
        for (const Bed& d : darts) out += (out.empty() ? "" : " ") + d.name();
        return out;
    };
    switch (kind) {
        case Finish:
            return alternative.empty() ? join(route) : join(route) + " OR " + join(alternative);
        case SetUp:
            return join(route) + " LEAVES " + std::to_string(leaves);
        case NoThreeDarter:
            return "NO 3-DART FINISH: " + join(route) + " LEAVES " + std::to_string(leaves);
        case None:
            break;
    }
    return {};
}

double adviceBand(double scatterMm) {
    // Bands five per cent wide: the advice hardly changes within one.
    const double step = std::log(1.05);
    const double s = std::clamp(scatterMm, 2.0, 120.0);
    return std::exp(std::round(std::log(s) / step) * step);
}

const AdviceTable& adviceFor(double scatterMm) {
    static std::mutex lock;
    static std::map<long, std::unique_ptr<AdviceTable>> tables;
    const double band = adviceBand(scatterMm);
    const long key = std::lround(band * 1000);
    const std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<AdviceTable>& table = tables[key];
    if (!table) table = std::make_unique<AdviceTable>(band);
    return *table;
}

void AccuracyEstimate::add(double aimXMm, double aimYMm, double landXMm, double landYMm) {
    // A dart in the wall says the throw went wrong, not by how much: it counts as a miss by a
    // hand's width.
    const double d = std::min(std::hypot(landXMm - aimXMm, landYMm - aimYMm), 120.0);
    sumSquares_ += d * d;
    ++darts_;
}

double AccuracyEstimate::scatterMm() const {
    // For a round normal scatter the squared distance averages twice the variance per axis; the
    // default stands in for `priorDarts` darts, so a few darts only nudge it.
    const double prior = priorDarts * 2 * defaultScatterMm * defaultScatterMm;
    return std::sqrt((sumSquares_ + prior) / (2 * (double(darts_) + priorDarts)));
}

}  // namespace game
