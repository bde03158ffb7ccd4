#include "server/ThrowJudge.h"

#include "game/Layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {

namespace {
constexpr double low = game::layout::gaugeMinimum, high = game::layout::gaugeMaximum,
                 centre = game::layout::gaugeCentre;
constexpr double sweepSpan = high - low;
// The game steps a gauge once a frame; at each end the step that passes it is taken back by the
// next frame, which turns the gauge without moving it on, so a gauge that has turned lags its
// even sweep (never leads it) by up to two frames for each turn; frames last at most this long
// (the platform's longest frame).
constexpr double longestFrameSeconds = 0.1;
// Besides that, the gauge's value is summed in floats frame after frame.
constexpr double stepRounding = 0.002;

// How far along its back-and-forth path a gauge has gone, from the low end, unfolded.
double unfolded(double speed, double seconds) { return (centre - low) + speed * std::max(0.0, seconds); }
}  // namespace

double gaugeAt(double speed, double seconds) {
    const double u = std::fmod(unfolded(speed, seconds), 2 * sweepSpan);
    return low + (u <= sweepSpan ? u : 2 * sweepSpan - u);
}

int gaugeTurns(double speed, double seconds) {
    return static_cast<int>(std::floor(unfolded(speed, seconds) / sweepSpan));
}

Judgement judgeThrow(double horizontal, double vertical, const ThrowTimes& times, const ThrowClock& clock,
                     const GaugeSweep& sweep, const JudgeRules& rules) {
    Judgement j;
    j.horizontal = horizontal;
    j.vertical = vertical;
    const double spread = clock.roundTripSpreadMs < 0 ? rules.unmeasuredSpreadMs
                                                      : std::min(clock.roundTripSpreadMs, rules.largestSpreadMs);
    // The most the gauges can have swept: since the phone heard the dart was its player's (the
    // news and the throw each crossed the link once: at least the smallest round trip), with
    // the link's spread and a little more for the phone's frames.
    const double room = clock.sinceAvailableMs - std::max(0.0, clock.roundTripMs) + spread + rules.slackMs;
    const double q = rules.quickestTapMs;
    if (room < 2 * q) {
        j.verdict = Judgement::Verdict::TooSoon;
        j.why = "thrown sooner than a finger can aim and stop two gauges";
        return j;
    }
    double th = std::isfinite(times.horizontalMs) ? times.horizontalMs : 0;
    double tv = std::isfinite(times.verticalMs) ? times.verticalMs : 0;
    bool correctH = false, correctV = false;
    if (th < q || tv < q) {
        correctH = th < q, correctV = tv < q;
        th = std::max(th, q), tv = std::max(tv, q);
        j.why = "a gauge stopped sooner than a finger taps again";
    }
    if (th + tv > room) {
        // More sweeping than the clock leaves room for: each gauge's share of the sweep beyond
        // the quickest taps shrinks alike until the two fit.
        const double f = (room - 2 * q) / (th + tv - 2 * q);
        th = q + (th - q) * f, tv = q + (tv - q) * f;
        correctH = correctV = true;
        j.why = "the gauges swept longer than the server's clock allows";
    }
    // Whether the stop is not where the gauge was at the time given, or a little before it
    // (its lag at the turns it has made).
    auto off = [](double stop, double speed, double ms) {
        if (!std::isfinite(stop)) return true;
        const double lagMs = 2 * longestFrameSeconds * 1000 * gaugeTurns(speed, ms / 1000);
        for (double at = ms; at >= ms - lagMs - 0.5; at -= 0.5)
            if (std::fabs(stop - gaugeAt(speed, std::max(0.0, at) / 1000)) <= stepRounding) return false;
        return true;
    };
    if (!correctH && off(horizontal, sweep.horizontalSpeed, th)) {
        correctH = true;
        j.why = "a gauge was not where it stopped at the time given";
    }
    if (!correctV && off(vertical, sweep.verticalSpeed, tv)) {
        correctV = true;
        j.why = "a gauge was not where it stopped at the time given";
    }
    if (correctH) j.horizontal = gaugeAt(sweep.horizontalSpeed, th / 1000);
    if (correctV) j.vertical = gaugeAt(sweep.verticalSpeed, tv / 1000);
    if (correctH || correctV) j.verdict = Judgement::Verdict::Corrected;
    return j;
}

namespace {
// The pooled standard deviation (ms of sweep) of the stops of `darts[from, from + n)`, each gauge
// about its own mean: a player who stops the same way off the centre every time, and aims to
// make up for it, is as steady as one who stops on it.
double spreadOf(const std::vector<const ThrownDart*>& darts, size_t from, size_t n, const GaugeSweep& sweep) {
    double sum[2] = {0, 0}, squares[2] = {0, 0};
    for (size_t i = from; i < from + n; ++i) {
        const double ms[2] = {darts[i]->horizontal / sweep.horizontalSpeed * 1000,
                              darts[i]->vertical / sweep.verticalSpeed * 1000};
        for (int g = 0; g < 2; ++g) sum[g] += ms[g], squares[g] += ms[g] * ms[g];
    }
    double variance = 0;
    for (int g = 0; g < 2; ++g) {
        const double mean = sum[g] / double(n);
        variance += std::max(0.0, squares[g] / double(n) - mean * mean);
    }
    return std::sqrt(variance / 2);
}

std::vector<const ThrownDart*> dartsOf(const MatchRecord& record, int player) {
    std::vector<const ThrownDart*> out;
    for (const ThrownDart& d : record.darts)
        if (d.player == player) out.push_back(&d);
    return out;
}
}  // namespace

std::optional<double> stopSpreadMs(const MatchRecord& record, int player, const GaugeSweep& sweep, int window) {
    const std::vector<const ThrownDart*> darts = dartsOf(record, player);
    const size_t n = static_cast<size_t>(std::max(window, 2));
    if (darts.size() < n) return std::nullopt;
    return spreadOf(darts, darts.size() - n, n, sweep);
}

bool implausiblePlayer(const MatchRecord& record, int player, const GaugeSweep& sweep) {
    const std::vector<const ThrownDart*> darts = dartsOf(record, player);
    const size_t n = plausibleWindow;
    for (size_t from = 0; from + n <= darts.size(); ++from)
        if (spreadOf(darts, from, n, sweep) < plausibleSpreadMs) return true;
    return false;
}

}  // namespace server
