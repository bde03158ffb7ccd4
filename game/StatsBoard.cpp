#include "game/StatsBoard.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/core/Services.h"
#include "engine/gui/Text.h"
#include "game/Advice.h"

namespace game {

using namespace engine;

namespace {

// Colours of the glyph atlas.
constexpr int cream = 0, gold = 1, slate = 2;

std::string fixed2(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string checkoutsText(const PlayerStats& s) {
    if (s.checkoutAttempts == 0) return "-";
    return std::to_string(s.checkouts) + "/" + std::to_string(s.checkoutAttempts) + " " +
           std::to_string(static_cast<int>(s.checkoutRate() * 100 + 0.5)) + "%";
}

}  // namespace

std::vector<FieldInfo> StatsBoard::serializedFields() {
    using S = StatsBoard;
    return {
        field("match", &S::match),           field("font", &S::font),           field("hintPlate", &S::hintPlate),
        field("statsPanel", &S::statsPanel), field("statsSkin", &S::statsSkin), field("lifetimeOpen", &S::lifetimeOpen),
    };
}

void StatsBoard::Start() {
    controller_ = match->GetComponent<MatchController>();
    // Each finished leg goes into the touch player's lifetime statistics, those of the leg just
    // won: the statistics have heard its last dart before anyone hears that the leg is won.
    subscription_ = controller_->match().subscribe([this](const MatchEvent& event) {
        if (event.kind != MatchEvent::Kind::LegWon) return;
        // The touch player is player 1, except on the phone that holds seat 2 of an online match.
        const int32_t me = controller_->remoteSeat == 1 ? 2 : 1;
        const PlayerStats leg = controller_->statistics.leg(me);
        const bool won = event.player == me;
        changeLifetime([leg, won](LifetimeStats& l) { l.addLeg(leg, won); });
    });
    if (!store_) return;
    const RecordStore::Outcome read = keepLifetime();
    if (!read.unreadable.empty())
        warning_ = read.unreadable + "; the record is kept as " + read.keptAside;
    else if (!read.failed.empty())
        warning_ = read.failed;
    if (!warning_.empty()) store_->warn("the lifetime statistics start afresh: " + warning_);
}

void StatsBoard::Update() {
    // The advice is fitted to each player's darts as they stood when the leg began, so that it
    // is worked out then (a few milliseconds) and holds still through the leg.
    const bool between = controller_->state() == GameState::Selecting || controller_->state() == GameState::LegOver;
    if (wasBetweenLegs_ && !between)
        for (size_t p = 0; p < legScatter_.size(); ++p) {
            legScatter_[p] = controller_->accuracy[p].scatterMm();
            game::adviceFor(legScatter_[p]);
        }
    wasBetweenLegs_ = between;
    if (controller_->state() != GameState::Selecting)
        lifetimeOpen = false;  // the start screen's panel; a leg closes it
}

void StatsBoard::resetLifetime() {
    changeLifetime([](LifetimeStats& l) {
        // Fresh numbers; a newer version's lines stay its own.
        LifetimeStats fresh;
        fresh.layout = l.layout;
        fresh.otherLines = std::move(l.otherLines);
        l = std::move(fresh);
    });
}

void StatsBoard::changeLifetime(std::function<void(LifetimeStats&)> change) {
    if (!store_) {
        change(lifetime_);
        return;
    }
    unsaved_.push_back(std::move(change));
    const std::string failed = keepLifetime().failed;
    // Said once: a folder that cannot be written to will not take the next leg either. The
    // changes not kept stay in play and go with the next write that works.
    if (!failed.empty() && !warnedOnSave_) store_->warn("the lifetime statistics were not kept: " + failed);
    warnedOnSave_ = warnedOnSave_ || !failed.empty();
}

RecordStore::Outcome StatsBoard::keepLifetime() {
    RecordStore::Outcome outcome = store_->update(
        lifetimeRecordName,
        [this](const std::optional<std::string>& text, std::string& unreadable) -> std::optional<std::string> {
            // The numbers as the record has them now (another game may have added legs), then
            // this game's changes not yet kept.
            LifetimeStats kept;
            if (text) {
                std::string error;
                const std::optional<LifetimeStats> read = LifetimeStats::fromText(*text, error);
                if (!read) {
                    unreadable = std::string(lifetimeRecordName) + ": " + error;
                    return std::nullopt;
                }
                kept = *read;
            }
            for (const auto& change : unsaved_) change(kept);
            lifetime_ = kept;
            if (unsaved_.empty()) return std::nullopt;
            return kept.toText();
        });
    if (outcome.failed.empty()) unsaved_.clear();
    return outcome;
}

namespace {
// The advice for the player who is up while a dart is in hand or in flight, worked out for a
// thrower of `scatterMm`.
Advice adviceAt(const MatchController& mc, double scatterMm) {
    const GameState state = mc.state();
    if (state != GameState::Aiming && state != GameState::HorizontalGauge && state != GameState::VerticalGauge &&
        state != GameState::Flight)
        return {};
    if (mc.currentPlayer != 1 && mc.currentPlayer != 2) return {};
    if (mc.dartNumber < 1 || mc.dartNumber > 3) return {};
    const int32_t count = mc.currentPlayer == 1 ? mc.playerOneRemaining : mc.playerTwoRemaining;
    return game::adviceFor(scatterMm).advise(count, 4 - mc.dartNumber);
}

// The finishing route's darts by name; none when no finish is on.
std::vector<std::string> routeOf(const Advice& advice) {
    std::vector<std::string> names;
    if (advice.kind == Advice::Finish)
        for (const Bed& bed : advice.route) names.push_back(bed.name());
    return names;
}
}  // namespace

std::vector<std::string> StatsBoard::hintFor(const MatchController& mc) {
    return routeOf(adviceAt(mc, mc.accuracy[mc.currentPlayer == 2 ? 1 : 0].scatterMm()));
}

Advice StatsBoard::adviceShown() const {
    if (!controller_ || !controller_->options.hintsOn) return {};
    return adviceAt(*controller_, legScatter_[controller_->currentPlayer == 2 ? 1 : 0]);
}

std::vector<std::string> StatsBoard::hintShown() const { return routeOf(adviceShown()); }

std::vector<std::string> StatsBoard::hintLinesShown() const { return adviceShown().lines(); }

std::string StatsBoard::hintTextShown() const {
    const std::vector<std::string> lines = hintLinesShown();
    return lines.empty() ? std::string() : lines.front();
}

void StatsBoard::OnGUI() {
    GUI::skin(statsSkin);
    screen::useReferenceScreen();
    const GameState state = controller_->state();
    // A practice game has no count to finish and no leg to sum up.
    if (!controller_->practiceSession()) {
        if (state == GameState::LegOver)
            drawLegStatistics();
        else if (state == GameState::Selecting)
            drawLifetime();
        else
            drawHint();
    }
    controller_->showStartPanel(MatchController::StartPanel::Statistics, state == GameState::Selecting && lifetimeOpen);
}

void StatsBoard::drawHint() {
    const std::vector<std::string> lines = hintLinesShown();
    if (lines.empty()) return;
    const Rect& plate = layout::hintPlates[controller_->currentPlayer == 2 ? 1 : 0];
    GUI::DrawTexture(plate, hintPlate, ScaleMode::StretchToFill);
    GUI::DrawText({plate.x + 6, plate.y + 4, plate.width - 12, plate.height - 8}, lines[0], font, TextAlign::Centre,
                  gold);
    if (lines.size() < 2) return;
    // The second line, smaller on a plate of its own: the other route nearly as good, or what to
    // leave when no three darts finish.
    const Rect second{plate.x, plate.y + plate.height + 2, plate.width, 22};
    GUI::DrawTexture(second, hintPlate, ScaleMode::StretchToFill);
    GUI::DrawText({second.x + 6, second.y + 3, second.width - 12, second.height - 6}, lines[1], font, TextAlign::Centre,
                  cream);
}

void StatsBoard::drawLegStatistics() {
    const Statistics& statistics = controller_->statistics;
    const PlayerStats& one = statistics.leg(1);
    const PlayerStats& two = statistics.leg(2);
    struct Row {
        const char* label;
        std::string first, second;
    };
    auto number = [](int32_t v) { return std::to_string(v); };
    auto turn = [](int32_t v) { return v ? std::to_string(v) : std::string("-"); };
    std::vector<Row> rows = {
        {"Darts thrown", number(one.darts), number(two.darts)},
        {"3-dart average", fixed2(one.average()), fixed2(two.average())},
        {"First 9 average", fixed2(one.firstNineAverage()), fixed2(two.firstNineAverage())},
        {"Highest turn", number(one.highestTurn), number(two.highestTurn)},
        {"100+", number(one.tons), number(two.tons)},
        {"140+", number(one.tonForties), number(two.tonForties)},
        {"180", number(one.oneEighties), number(two.oneEighties)},
        {"Checkouts", checkoutsText(one), checkoutsText(two)},
        {"Finishing turn", turn(one.finishingTurn), turn(two.finishingTurn)},
    };
    const PlayerStats& matchOne = statistics.match(1);
    const PlayerStats& matchTwo = statistics.match(2);
    if (matchOne.legsPlayed > 1) {
        rows.push_back({"Match legs won", number(matchOne.legsWon), number(matchTwo.legsWon)});
        rows.push_back({"Match average", fixed2(matchOne.average()), fixed2(matchTwo.average())});
    }

    // Two panels beside the turn panel: the first half of the rows on the left, the rest on the right.
    const size_t leftRows = (rows.size() + 1) / 2;
    const bool twoPeople = controller_->options.playerTwoHuman;
    for (size_t side = 0; side < 2; ++side) {
        const Rect& panel = layout::legStatsPanels[side];
        GUI::DrawTexture(panel, statsPanel, ScaleMode::StretchToFill);
        const double rowHeight = (panel.height - 34) / double(leftRows);
        const double textHeight = rowHeight < 22 ? rowHeight - 4 : 17;
        const double left = panel.x + 12, labelWidth = 142, columnWidth = 68;
        const double firstColumn = left + labelWidth + 2, secondColumn = firstColumn + columnWidth + 4;
        if (side == 0) GUI::DrawText({left, panel.y + 9, labelWidth, 18}, "THIS LEG", font, TextAlign::Left, gold);
        // The players named as their panels name them.
        GUI::DrawText({firstColumn, panel.y + 9, columnWidth, 18}, twoPeople ? "PLAYER 1" : "YOU", font,
                      TextAlign::Centre, gold);
        GUI::DrawText({secondColumn, panel.y + 9, columnWidth, 18}, twoPeople ? "PLAYER 2" : "COMPUTER", font,
                      TextAlign::Centre, gold);
        double y = panel.y + 32;
        for (size_t r = side == 0 ? 0 : leftRows; r < (side == 0 ? leftRows : rows.size()); ++r) {
            const Row& row = rows[r];
            const double top = y + (rowHeight - textHeight) / 2;
            GUI::DrawText({left, top, labelWidth, textHeight}, row.label, font, TextAlign::Left, slate);
            GUI::DrawText({firstColumn, top, columnWidth, textHeight}, row.first, font, TextAlign::Centre, cream);
            GUI::DrawText({secondColumn, top, columnWidth, textHeight}, row.second, font, TextAlign::Centre, cream);
            y += rowHeight;
        }
    }
}

void StatsBoard::drawLifetime() {
    if (!lifetimeOpen) {
        if (GUI::Button(layout::statsButton, "", statsStyle)) {
            lifetimeOpen = true;
            if (store_) keepLifetime();  // the numbers as they are now, with other games' legs
        }
        return;
    }
    const Rect& panel = layout::lifetimePanel;
    GUI::DrawTexture(panel, statsPanel, ScaleMode::StretchToFill);
    // Lines 26 units tall: capitals of 15, as a phone held sideways needs (game/Layout.h).
    const double line = 26, rowStep = 30;
    GUI::DrawText({panel.x + 20, panel.y + 12, 480, line}, "YOUR LIFETIME STATISTICS", font, TextAlign::Left, gold);
    const LifetimeStats& l = lifetime_;
    const std::pair<const char*, std::string> rows[] = {
        {"Legs played", std::to_string(l.legsPlayed)},
        {"Legs won", std::to_string(l.legsWon)},
        {"Best leg (darts)", l.bestLeg ? std::to_string(l.bestLeg) : "-"},
        {"3-dart average", fixed2(l.average())},
        {"Highest checkout", l.highestCheckout ? std::to_string(l.highestCheckout) : "-"},
        {"180s", std::to_string(l.oneEighties)},
    };
    double y = panel.y + 48;
    for (const auto& [label, value] : rows) {
        GUI::DrawText({panel.x + 20, y, 300, line}, label, font, TextAlign::Left, slate);
        GUI::DrawText({panel.x + 330, y, 170, line}, value, font, TextAlign::Right, cream);
        y += rowStep;
    }
    // The hints are a match option, kept with the others: the controller applies the toggle.
    controller_->apply(screen::button(layout::hintsButton, controller_->options.hintsOn ? hintsOnStyle : hintsOffStyle,
                                      Command::ToggleHints));
    if (GUI::Button(layout::resetButton, "", statsResetStyle)) resetLifetime();
    if (GUI::Button(layout::closeButton, "", statsCloseStyle)) lifetimeOpen = false;
}

}  // namespace game
