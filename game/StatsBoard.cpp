#include "game/StatsBoard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "engine/core/Services.h"
#include "engine/gui/Text.h"
#include "game/Advice.h"
#include "game/MatchScreens.h"

namespace game {

using namespace engine;

namespace {

// Colours of the glyph atlas.
constexpr int cream = 0, gold = 1, slate = 2;

// The notice about the records: along the foot of the screen, below the start screen's buttons
// and the leg-over screen's.
constexpr Rect recordNoticePlate{130, 558, 540, 42};
constexpr Rect recordAfreshButton{recordNoticePlate.x + recordNoticePlate.width - 128, recordNoticePlate.y + 2, 120,
                                  38};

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
        field("match", &S::match),
        field("font", &S::font),
        field("hintPlate", &S::hintPlate),
        field("statsPanel", &S::statsPanel),
        field("statsSkin", &S::statsSkin),
        field("chartBar", &S::chartBar),
        field("lifetimeOpen", &S::lifetimeOpen),
    };
}

void StatsBoard::Start() {
    controller_ = match->GetComponent<MatchController>();
    if (const Ref<GameObject> cricket = GameObject::Find(std::string(cricketObjectName)))
        cricket_ = cricket->GetComponent<CricketBoard>();
    // Each finished leg goes into the lifetime statistics of each person who played it on this
    // phone, under their own profile and the leg's game: the statistics have heard its last dart
    // before anyone hears that the leg is won.
    subscription_ = controller_->subscribeToGame([this](const MatchEvent& event) {
        if (event.kind != MatchEvent::Kind::LegWon) return;
        MatchController& mc = *controller_;
        // The lifetime panel opens next on the game just played.
        if (event.mode != GameMode::X01) {
            if (event.mode == GameMode::Cricket && cricket_) lifetimeGame = cricketLifetime;
            return;
        }
        const int32_t game = mc.match().setup().startCount;
        lifetimeGame = game;
        struct Player {
            int32_t seat;
            std::string profile;
        };
        std::vector<Player> players;
        if (mc.seatOf(1) == Seat::Remote || mc.seatOf(2) == Seat::Remote) {
            // Online: the touch player is player 1, except on the phone that holds seat 2; the
            // friend keeps their own figures on their own phone.
            players.push_back({mc.seatOf(1) == Seat::Remote ? 2 : 1, mc.options().playerOneProfile});
        } else {
            players.push_back({1, mc.options().playerOneProfile});
            // A second person on the phone has a profile of their own; one name for both players
            // would count the leg twice.
            if (mc.options().playerTwoHuman && mc.options().playerTwoProfile != mc.options().playerOneProfile)
                players.push_back({2, mc.options().playerTwoProfile});
        }
        for (const Player& p : players) {
            const PlayerStats leg = mc.statistics().leg(p.seat);
            const bool won = event.player == p.seat;
            changeLifetime(
                [leg, won, game, name = p.profile](LifetimeRecord& l) { l.figures(name, game).addLeg(leg, won); });
        }
    });
    if (!store_) return;
    const RecordStore::Outcome read = keepLifetime();
    if (!read.unreadable.empty())
        warning_ = read.unreadable + "; the record is kept as " + read.keptAside;
    else if (!read.failed.empty())
        warning_ = read.failed;
    if (!warning_.empty()) store_->warn("the lifetime statistics start afresh: " + warning_);
}

std::string StatsBoard::seatProfile(int32_t seat) const {
    if (!controller_) return firstProfileName;
    const MatchOptions& o = controller_->options();
    // Online the touch player is this phone's profile in whichever seat they hold.
    if (seat == 2 && controller_->seatOf(1) != Seat::Remote) return o.playerTwoProfile;
    return o.playerOneProfile;
}

AccuracyEstimate StatsBoard::accuracyOf(const std::string& profile) const {
    const AccuracyEstimate kept = accuracy_.value().of(profile);
    int32_t darts = kept.darts();
    double squares = kept.sumSquares();
    if (controller_)
        for (int32_t seat = 1; seat <= 2; ++seat) {
            if (seatProfile(seat) != profile || controller_->seatOf(seat) != Seat::Touch) continue;
            const AccuracyEstimate& now = controller_->accuracy()[size_t(seat - 1)];
            const AccuracyEstimate& before = accuracyKept_[size_t(seat - 1)];
            darts += now.darts() - before.darts();
            squares += now.sumSquares() - before.sumSquares();
        }
    return {darts, squares};
}

void StatsBoard::keepAccuracy() {
    for (int32_t seat = 1; seat <= 2; ++seat) {
        const size_t p = size_t(seat - 1);
        const AccuracyEstimate now = controller_->accuracy()[p];
        const int32_t darts = now.darts() - accuracyKept_[p].darts();
        // Only the darts of a person throwing here are theirs to keep.
        if (darts > 0 && controller_->seatOf(seat) == Seat::Touch) {
            const double squares = now.sumSquares() - accuracyKept_[p].sumSquares();
            accuracyKept_[p] = now;  // before the change: the record then holds these darts
            accuracy_.change([profile = seatProfile(seat), darts, squares](AccuracyBook& book) {
                book.add(profile, darts, squares);
            });
        }
        accuracyKept_[p] = now;
    }
    for (int32_t seat = 1; seat <= 2; ++seat) {
        legScatter_[size_t(seat - 1)] = seatAccuracy(seat).scatterMm();
        game::adviceFor(legScatter_[size_t(seat - 1)]);
    }
}

std::string StatsBoard::lifetimeProfile() const {
    if (!controller_) return firstProfileName;
    const MatchOptions& o = controller_->options();
    return lifetimePlayer == 2 ? o.playerTwoProfile : o.playerOneProfile;
}

void StatsBoard::Update() {
    // The advice is fitted to each player's accuracy as kept with their profile (read as the
    // first leg begins, and again as the statistics panel opens) and their darts since, updated between
    // turns, so that it is worked out then (a few milliseconds) and holds still through a turn.
    const bool between = controller_->state() == GameState::Selecting || controller_->state() == GameState::LegOver;
    if (wasBetweenLegs_ && !between && !accuracyRead_) {
        accuracy_.refresh();  // once a run: every change after it goes to the record as it is then
        accuracyRead_ = true;
    }
    const int32_t thrower = between ? 0 : controller_->standing().currentPlayer;
    if (thrower != lastThrower_) keepAccuracy();
    lastThrower_ = thrower;
    wasBetweenLegs_ = between;
    if (controller_->state() != GameState::Selecting)
        lifetimeOpen = false;  // the start screen's panel; a leg closes it
    // The player has seen the notice about the records once a leg starts after it was shown.
    if (!between && noticeShown_ && store_) {
        store_->notice.clear();
        noticeShown_ = false;
    }
}

void StatsBoard::resetLifetime() {
    changeLifetime([profile = lifetimeProfile(), game = lifetimeGame](LifetimeRecord& l) { l.reset(profile, game); });
}

void StatsBoard::changeLifetime(std::function<void(LifetimeRecord&)> change) {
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
            LifetimeRecord kept;
            if (text) {
                std::string error;
                std::optional<LifetimeRecord> read = LifetimeRecord::fromText(*text, error);
                if (!read) {
                    unreadable = std::string(lifetimeRecordName) + ": " + error;
                    return std::nullopt;
                }
                kept = std::move(*read);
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
    if (mc.standing().currentPlayer != 1 && mc.standing().currentPlayer != 2) return {};
    if (mc.standing().dartNumber < 1 || mc.standing().dartNumber > 3) return {};
    const int32_t count =
        mc.standing().currentPlayer == 1 ? mc.standing().playerOneRemaining : mc.standing().playerTwoRemaining;
    return game::adviceFor(scatterMm).advise(count, 4 - mc.standing().dartNumber);
}

// The finishing route's darts by name; none when no finish is on.
std::vector<std::string> routeOf(const Advice& advice) {
    std::vector<std::string> names;
    if (advice.kind == Advice::Finish)
        for (const board::AreaHit& bed : advice.route) names.push_back(bed.label());
    return names;
}
}  // namespace

std::vector<std::string> StatsBoard::hintFor(const MatchController& mc) {
    return routeOf(adviceAt(mc, mc.accuracy()[mc.standing().currentPlayer == 2 ? 1 : 0].scatterMm()));
}

Advice StatsBoard::adviceShown() const {
    if (!controller_ || !controller_->options().hintsOn) return {};
    return adviceAt(*controller_, legScatter_[controller_->standing().currentPlayer == 2 ? 1 : 0]);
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
    // Another game than the match has no count to finish and sums up its legs on its own board.
    if (controller_->playingMatch()) {
        if (state == GameState::LegOver)
            drawLegStatistics();
        else if (state == GameState::Selecting) {
            drawLifetime();
            drawOpponentQuestion();
        } else
            drawHint();
    }
    controller_->showStartPanel(MatchController::StartPanel::Statistics, state == GameState::Selecting && lifetimeOpen);
    if (state == GameState::Selecting || state == GameState::LegOver) drawRecordNotice();
}

// The first opponent a new player is offered, weakest first: what the button says they are, and
// the level it picks. The champion, the default game, is one of them.
struct FirstOpponent {
    const char* who;
    int32_t level;
};
constexpr FirstOpponent firstOpponents[] = {
    {"NEW TO DARTS", 1}, {"I PLAY A BIT", 4}, {"I PLAY A LOT", 7}, {"BEAT THE BEST", strongestLevel}};

void StatsBoard::drawOpponentQuestion() {
    // Asked once, over the card of how to play, which shows again as soon as it is answered; the
    // rest of the start screen works as ever (a leg started unanswered keeps the champion).
    MatchController& mc = *controller_;
    if (mc.options().opponentAsked || mc.choicesCovered() || lifetimeOpen) return;
    const Rect& card = layout::howToPlayCard;
    GUI::DrawTexture(card, statsPanel, ScaleMode::StretchToFill);
    // Readable lines, as on every panel.
    constexpr double line = layout::readableLine, width = 128, height = 3 * line + 6, gap = 8;
    GUI::DrawText({card.x + 10, card.y + 4, card.width - 20, line}, "NEW HERE? PICK YOUR FIRST OPPONENT", font,
                  TextAlign::Centre, gold);
    const size_t count = std::size(firstOpponents);
    const double left = card.x + (card.width - double(count) * width - double(count - 1) * gap) / 2;
    for (size_t i = 0; i < count; ++i) {
        const FirstOpponent& o = firstOpponents[i];
        const Rect where{left + double(i) * (width + gap), card.y + card.height - height - 4, width, height};
        const bool tapped = GUI::Button(where, "", statsChoiceStyle);
        const ChoiceLabel label = levelLabel(o.level);
        const std::string lines[] = {o.who, label.caption, label.value};
        for (size_t k = 0; k < std::size(lines); ++k)
            GUI::DrawText({where.x + 4, where.y + 3 + double(k) * line, where.width - 8, line}, lines[k], font,
                          TextAlign::Centre, k == 0 ? gold : cream);
        if (!tapped) continue;
        MatchOptions chosen = mc.options();
        chosen.computerLevel = o.level;
        chosen.playerTwoHuman = false;
        chosen.opponentAsked = true;
        mc.setOptions(chosen);
    }
}

void StatsBoard::drawRecordNotice() {
    if (!store_ || store_->notice.empty()) return;
    noticeShown_ = true;
    // What happened above, in the hint's gold capitals; why and where the record went below.
    const std::string& notice = store_->notice;
    const size_t colon = notice.find(": ");
    std::string head = notice.substr(0, colon);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string detail = colon == std::string::npos ? std::string() : notice.substr(colon + 2);
    const Rect plate = recordNoticePlate;
    GUI::DrawTexture(plate, hintPlate, ScaleMode::StretchToFill);
    // A record left unreadable for want of room to keep a copy: the player is asked whether to
    // clear it, with a button at the plate's end.
    const bool asking = !store_->askedAbout.empty();
    const double textWidth = plate.width - 20 - (asking ? recordAfreshButton.width + 8 : 0);
    // What happened in a readable line; why and where, the long part, in small print under it.
    GUI::DrawText({plate.x + 10, plate.y + 1, textWidth, layout::readableLine}, head, font, TextAlign::Centre, gold);
    if (!detail.empty())
        GUI::DrawText({plate.x + 10, plate.y + 27, textWidth, 14}, detail, font, TextAlign::Centre, cream);
    if (!asking) return;
    const bool tapped = GUI::Button(recordAfreshButton, "", recordAfreshStyle);
    GUI::DrawText(recordAfreshButton, "START AFRESH", font, TextAlign::Centre, gold);
    if (!tapped) return;
    const std::string name = store_->askedAbout;
    const std::string failed = store_->startAfresh(name);
    store_->askedAbout.clear();
    store_->warn(failed.empty() ? name + " starts afresh: the record that could not be read is cleared"
                                : name + " could not be cleared: " + failed);
    // The lifetime figures of this game go in at once; any other record at its next change.
    if (failed.empty() && name == lifetimeRecordName && !unsaved_.empty()) keepLifetime();
}

void StatsBoard::drawHint() {
    const std::vector<std::string> lines = hintLinesShown();
    if (lines.empty()) return;
    const Rect& plate = layout::hintPlates[controller_->standing().currentPlayer == 2 ? 1 : 0];
    GUI::DrawTexture(plate, hintPlate, ScaleMode::StretchToFill);
    GUI::DrawText({plate.x + 6, plate.y + 4, plate.width - 12, plate.height - 8}, lines[0], font, TextAlign::Centre,
                  gold);
    if (lines.size() < 2) return;
    // The second line on a plate of its own: the other route nearly as good, or what to leave when
    // no three darts finish.
    const Rect second{plate.x, plate.y + plate.height + 2, plate.width, plate.height};
    GUI::DrawTexture(second, hintPlate, ScaleMode::StretchToFill);
    GUI::DrawText({second.x + 6, second.y + 3, second.width - 12, second.height - 6}, lines[1], font, TextAlign::Centre,
                  cream);
}

void StatsBoard::drawLegStatistics() {
    const Statistics& statistics = controller_->statistics();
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
    const bool twoPeople = controller_->options().playerTwoHuman;
    for (size_t side = 0; side < 2; ++side) {
        const Rect& panel = layout::legStatsPanels[side];
        GUI::DrawTexture(panel, statsPanel, ScaleMode::StretchToFill);
        // Every line readable on a phone (game/Layout.h): the heading, then the rows.
        constexpr double line = layout::readableLine;
        const double rowHeight = (panel.height - line - 12) / double(leftRows);
        const double textHeight = std::min(rowHeight - 2, line);
        const double left = panel.x + 10, labelWidth = 148, columnWidth = 64;
        const double firstColumn = left + labelWidth + 2, secondColumn = firstColumn + columnWidth + 2;
        if (side == 0) GUI::DrawText({left, panel.y + 6, labelWidth, line}, "THIS LEG", font, TextAlign::Left, gold);
        // The players named as their panels name them; two people by their profiles.
        const MatchOptions& o = controller_->options();
        GUI::DrawText({firstColumn, panel.y + 6, columnWidth, line}, twoPeople ? o.playerOneProfile : "YOU", font,
                      TextAlign::Centre, gold);
        GUI::DrawText({secondColumn, panel.y + 6, columnWidth, line}, twoPeople ? o.playerTwoProfile : "COMPUTER", font,
                      TextAlign::Centre, gold);
        double y = panel.y + line + 10;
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

void StatsBoard::drawFigureRows(std::span<const std::pair<const char*, std::string>> rows) {
    // Eight rows to the panel, the most a game has, so that every game's figures read alike.
    constexpr double line = layout::readableLine, rowsShown = 8;
    const Rect& figures = layout::lifetimeFigures;
    const double rowHeight = figures.height / rowsShown;
    const double labelWidth = figures.width * 0.6;
    double y = figures.y;
    for (const auto& [label, value] : rows) {
        const double top = y + (rowHeight - line) / 2;
        GUI::DrawText({figures.x, top, labelWidth, line}, label, font, TextAlign::Left, slate);
        GUI::DrawText({figures.x + labelWidth, top, figures.width - labelWidth, line}, value, font, TextAlign::Right,
                      cream);
        y += rowHeight;
    }
}

void StatsBoard::drawCricketLifetime() {
    // Cricket's record is read once its figures are asked for, as they are now.
    if (!cricketRead_ && store_) cricket_->readRecordsNow();
    cricketRead_ = true;
    const CricketFigures& c = cricket_->records().of(lifetimeProfile());
    const auto mprOrDash = [](bool any, double value) { return any ? fixed2(value) : std::string("-"); };
    const std::pair<const char*, std::string> rows[] = {
        {"Legs played", std::to_string(c.legsPlayed)},
        {"Legs won", std::to_string(c.legsWon)},
        {"Marks per round", mprOrDash(c.rounds > 0, c.marksPerRound())},
        {"Best leg (MPR)", mprOrDash(c.bestLeg > 0, c.bestLeg / 100.0)},
        {"Marks", std::to_string(c.marks)},
        {"Darts", std::to_string(c.darts)},
    };
    drawFigureRows(rows);
    if (GUI::Button(layout::closeButton, "", statsCloseStyle)) lifetimeOpen = false;
}

void StatsBoard::drawFriendButton() {
    // The look of the panel's choices, under a name of its own, with its words on one line.
    const GUIStyle* look = statsSkin ? statsSkin->findStyle(statsChoiceStyle) : nullptr;
    if (!look) return;
    const Rect& at = layout::friendButton;
    if (GUI::Button(at, "", GUIStyle(friendStyle, look->normal(), look->active()))) friendTapped_ = true;
    constexpr double line = layout::readableLine;
    GUI::DrawText({at.x + 6, at.y + (at.height - line) / 2, at.width - 12, line}, "PLAY A FRIEND", font,
                  TextAlign::Centre, cream);
}

void StatsBoard::drawLifetime() {
    if (friendOffered) drawFriendButton();
    if (!lifetimeOpen) {
        if (GUI::Button(layout::statsButton, "", statsStyle)) {
            lifetimeOpen = true;
            if (store_) keepLifetime();  // the numbers as they are now, with other games' legs
            accuracy_.refresh();
            cricketRead_ = false;
        }
        return;
    }
    // Player 2's profile is there to choose in a game of two, or once it has legs of its own.
    const MatchOptions& o = controller_->options();
    const bool secondProfile = o.playerTwoHuman || lifetime_.figures(o.playerTwoProfile, 301).legsPlayed > 0 ||
                               lifetime_.figures(o.playerTwoProfile, 501).legsPlayed > 0;
    if (!secondProfile) lifetimePlayer = 1;
    if (lifetimeGame != 301 && !(lifetimeGame == cricketLifetime && cricket_)) lifetimeGame = 501;

    const Rect& panel = layout::lifetimePanel;
    GUI::DrawTexture(panel, statsPanel, ScaleMode::StretchToFill);
    // Every line readable on a phone (game/Layout.h), the chart's and the doubles' print too.
    const double line = layout::readableLine, small = layout::readableLine;
    // The profile and the game shown, each a button that moves it on.
    const Rect& who = layout::lifetimeProfileButton;
    // Each reads as the start screen's choices do: what it chooses in gold over the choice in cream.
    const auto choice = [&](const Rect& r, const char* caption, const std::string& value) {
        GUI::DrawText({r.x + 6, r.y + 5, r.width - 12, line}, caption, font, TextAlign::Centre, gold);
        GUI::DrawText({r.x + 6, r.y + 35, r.width - 12, line}, value, font, TextAlign::Centre, cream);
    };
    if (GUI::Button(who, "", statsChoiceStyle) && secondProfile) lifetimePlayer = lifetimePlayer == 1 ? 2 : 1;
    choice(who, "PROFILE", lifetimeProfile());
    const Rect& which = layout::lifetimeGameButton;
    // 501, 301, then Cricket where the scene plays it.
    if (GUI::Button(which, "", statsChoiceStyle))
        lifetimeGame = lifetimeGame == 501 ? 301 : lifetimeGame == 301 && cricket_ ? cricketLifetime : 501;
    choice(which, "GAME", lifetimeGame == cricketLifetime ? "CRICKET" : std::to_string(lifetimeGame));
    GUI::DrawText(layout::lifetimeTitle, "LIFETIME STATISTICS", font, TextAlign::Left, gold);
    if (lifetimeGame == cricketLifetime) {
        drawCricketLifetime();
        return;
    }

    const GameFigures& l = lifetimeShown();
    const auto orDash = [](int32_t v) { return v ? std::to_string(v) : std::string("-"); };
    const auto averageOrDash = [](int32_t darts, double average) { return darts ? fixed2(average) : std::string("-"); };
    const std::string checkouts = l.doubleDarts ? std::to_string(l.doublesHit) + "/" + std::to_string(l.doubleDarts) +
                                                      " " + std::to_string(int(l.checkoutRate() * 100 + 0.5)) + "%"
                                                : std::string("-");
    const std::pair<const char*, std::string> rows[] = {
        {"Legs played", std::to_string(l.legsPlayed)},
        {"Legs won", std::to_string(l.legsWon)},
        {"3-dart average", averageOrDash(l.darts, l.average())},
        {"First 9 average", averageOrDash(l.firstNineDarts, l.firstNineAverage())},
        {"Best leg (darts)", orDash(l.bestLeg)},
        {"Highest checkout", orDash(l.highestCheckout)},
        {"180s", std::to_string(l.oneEighties)},
        {"Checkouts", checkouts},
    };
    drawFigureRows(rows);

    // The doubles thrown at most, with the share of darts at each that hit it.
    std::vector<size_t> thrown;
    for (size_t i = 0; i < doubleCount; ++i)
        if (l.doubles[i].darts > 0) thrown.push_back(i);
    std::stable_sort(thrown.begin(), thrown.end(),
                     [&](size_t a, size_t b) { return l.doubles[a].darts > l.doubles[b].darts; });
    std::string atDoubles = "DOUBLES:";
    // The profile's spread, once some of their darts are known, on the right of the row, where
    // the doubles past the first two would go.
    const AccuracyEstimate spread = accuracyOf(lifetimeProfile());
    const size_t shownDoubles = spread.darts() > 0 ? 2 : 4;
    for (size_t k = 0; k < thrown.size() && k < shownDoubles; ++k) {
        const DoubleRate& d = l.doubles[thrown[k]];
        atDoubles += std::string(k ? "  " : " ") +
                     (thrown[k] == bullIndex ? "BULL" : "D" + std::to_string(thrown[k] + 1)) + " " +
                     std::to_string((d.hits * 100 + d.darts / 2) / d.darts) + "%";
    }
    if (thrown.empty()) atDoubles += " NO DARTS YET";
    const Rect& doubles = layout::lifetimeDoubles;
    const double spreadWidth = spread.darts() > 0 ? 200 : 0;
    GUI::DrawText({doubles.x, doubles.y + (doubles.height - small) / 2, doubles.width - spreadWidth, small}, atDoubles,
                  font, TextAlign::Left, cream);
    if (spread.darts() > 0)
        GUI::DrawText({doubles.x + doubles.width - spreadWidth + 8, doubles.y + (doubles.height - small) / 2,
                       spreadWidth - 8, small},
                      "YOUR SPREAD: " + spreadText(spread), font, TextAlign::Right, gold);
    drawChart(l);

    // The hints are a match option, kept with the others: the controller applies the toggle.
    controller_->apply(screen::button(
        layout::hintsButton, controller_->options().hintsOn ? hintsOnStyle : hintsOffStyle, Command::ToggleHints));
    if (GUI::Button(layout::resetButton, "", statsResetStyle)) resetLifetime();
    if (GUI::Button(layout::closeButton, "", statsCloseStyle)) lifetimeOpen = false;
}

// The latest legs' three-dart averages as bars, the oldest on the left, against a scale from 0
// to the next 20 above the best of them.
void StatsBoard::drawChart(const GameFigures& figures) {
    const Rect& area = layout::lifetimeChart;
    const std::vector<int32_t>& recent = figures.recent;
    const double small = layout::readableLine;
    // The caption: what the bars are, and the newest leg's average.
    GUI::DrawText({area.x, area.y, area.width * 0.6, small},
                  "LAST " + std::to_string(GameFigures::recentLegs) + " LEGS", font, TextAlign::Left, gold);
    const Rect plot{area.x + 40, area.y + small + 4, area.width - 40, area.height - small - 4};
    if (recent.empty()) {
        GUI::DrawText({plot.x, plot.y + (plot.height - small) / 2, plot.width, small}, "NO LEGS YET", font,
                      TextAlign::Centre, slate);
        return;
    }
    GUI::DrawText({area.x + area.width * 0.4, area.y, area.width * 0.6, small},
                  "LATEST " + fixed2(recent.back() / 100.0), font, TextAlign::Right, cream);
    const int32_t best = *std::max_element(recent.begin(), recent.end());
    const int32_t top = std::max(20, (best / 100 / 20 + 1) * 20);  // in points
    // The scale's top beside the plot; its foot is the plot's floor, nought.
    GUI::DrawText({area.x, plot.y, 36, small}, std::to_string(top), font, TextAlign::Right, slate);
    const double slot = plot.width / double(GameFigures::recentLegs);
    for (size_t i = 0; i < recent.size(); ++i) {
        const double height = plot.height * std::min(1.0, recent[i] / 100.0 / top);
        const double x = plot.x + slot * double(i);
        if (height > 0 && chartBar)
            GUI::DrawTexture({x + slot * 0.15, plot.y + plot.height - height, slot * 0.7, height}, chartBar,
                             ScaleMode::StretchToFill);
    }
}

}  // namespace game
