/*
 * Draws and runs the practice menu, the tour's ladder and the practice games' panels over the
 * match screen. A tap in OnGUI() starts a game through the shared MatchController; Update()
 * watches the controller's state and the session to notice when a match or game has ended, keeps
 * the result and sets the flags that pick the next panel. Start() has to run before either, since
 * both work through controller_. While tourOpponent_ is 0 or more, the tour's options stand in for
 * the player's own; while session_ is set, a practice game is on or its summary is showing.
 */
#include "game/practice/PracticeBoard.h"

#include "game/practice/Games.h"

#include "engine/core/Services.h"
#include "engine/gui/Text.h"
#include "game/Layout.h"
#include "game/MatchController.h"
#include "game/StatsBoard.h"

#include <algorithm>

namespace game {

using namespace engine;
using practice::GameKind;
using practice::GameSetup;

namespace {

// Start() finds the scene object by this name, so renaming the object means changing it here as
// well.
constexpr const char* statisticsObjectName = "Statistics";

// Colours of the glyph atlas.
constexpr int cream = 0, gold = 1, slate = 2;

void text(const Rect& where, const std::string& line, Ref<Texture> atlas, TextAlign align = TextAlign::Left,
          int colour = cream) {
    GUI::DrawText(where, line, atlas, align, colour);
}

// The menus' lines, readable on a phone (game/Layout.h).
constexpr double lineHeight = layout::readableLine;

// One line in the middle of a button.
Rect middleLine(const Rect& button) {
    return {button.x, button.y + (button.height - lineHeight) / 2, button.width, lineHeight};
}

// Hits over darts with the rate rounded to the nearest whole per cent: 3 hits in 7 darts give (300
// + 3) / 7 = 43, shown as "3/7 43%".
std::string percent(const practice::HitRate& rate) {
    if (rate.darts == 0) return "-";
    return std::to_string(rate.hits) + "/" + std::to_string(rate.darts) + " " +
           std::to_string((rate.hits * 100 + rate.darts / 2) / rate.darts) + "%";
}

// An index outside the list falls back to the first area. The parsed result is used directly, so
// each entry of hundredDartsAreas must be one that parseArea() accepts.
practice::Area areaOf(int32_t index) {
    const size_t count = std::size(hundredDartsAreas);
    const size_t at = index >= 0 && size_t(index) < count ? size_t(index) : 0;
    return *practice::parseArea(hundredDartsAreas[at]);
}

// Words a score by what the game counts. For Checkout 121 a score of 0 means that no target was
// checked out, so it reads NONE and not a number.
std::string bestText(GameKind kind, int32_t score) {
    switch (kind) {
        case GameKind::RoundTheClock:
        case GameKind::DoublesRoundTheClock:
            return std::to_string(score) + " DARTS";
        case GameKind::Checkout121:
            return score ? std::to_string(score) : std::string("NONE");
        default:
            return std::to_string(score);
    }
}

}  // namespace

// Pairs each listed member with the name it is known by outside the code. The state of a game in
// progress, such as session_, tourOpponent_ or savedOptions_, is not listed.
std::vector<FieldInfo> PracticeBoard::serializedFields() {
    using P = PracticeBoard;
    return {
        field("match", &P::match),
        field("font", &P::font),
        field("menuPlate", &P::menuPlate),
        field("panelPlate", &P::panelPlate),
        field("summaryPlate", &P::summaryPlate),
        field("faces", &P::faces),
        field("faceShade", &P::faceShade),
        field("practiceSkin", &P::practiceSkin),
        field("practiceOpen", &P::practiceOpen),
        field("tourOpen", &P::tourOpen),
        field("practicePlayers", &P::practicePlayers),
        field("hundredDartsArea", &P::hundredDartsArea),
        field("clockSkips", &P::clockSkips),
        field("twentySevenBull", &P::twentySevenBull),
    };
}

// Call this before the records are first wanted: readRecords() refreshes them once, and a refresh
// without a store reads nothing. Results added while there is no store live in memory and are
// replaced when a record is next taken from a store.
void PracticeBoard::useStore(RecordStore* store) {
    records_.useStore(store);
    tour_.useStore(store);
}

// Joins the two records' warnings with a semicolon when both could not be read; empty when neither
// has one.
std::string PracticeBoard::recordWarning() const {
    std::string warning = records_.warning();
    if (!tour_.warning().empty()) warning += (warning.empty() ? "" : "; ") + tour_.warning();
    return warning;
}

// Returns a reference, so the name used before Start() has set controller_ is a static that
// outlives the call.
const std::string& PracticeBoard::profile() const {
    static const std::string first = "PLAYER 1";
    return controller_ ? controller_->options().playerOneProfile : first;
}

// The match object has to be set by now. The statistics object may be absent; drawStartScreen()
// checks for it.
void PracticeBoard::Start() {
    controller_ = match->GetComponent<MatchController>();
    statistics_ = GameObject::Find(statisticsObjectName);
}

void PracticeBoard::readRecords() {
    // Read when first wanted, so a game that never opens them leaves the records' folder alone.
    if (recordsRead_) return;
    recordsRead_ = true;
    // The returned warnings can be dropped here: each record keeps its own, and recordWarning()
    // gives them out later.
    records_.refresh();
    tour_.refresh();
}

void PracticeBoard::Update() {
    MatchController& mc = *controller_;
    // The tour's match is over: a win is kept at once (the leg-over screen still shows it).
    if (tourOpponent_ >= 0 && mc.state() == GameState::LegOver && mc.matchOver() && !tourResultKept_) {
        // Set at once because Update() comes back here while the leg-over screen stays up, and the
        // same match would otherwise be counted again and again.
        tourResultKept_ = true;
        // The options still hold the tour match's number of legs here; the player's own are put
        // back further down, on the start screen.
        const bool won = mc.standing().playerOneLegs >= mc.options().matchLegs;
        bool beatChampion = false;
        tour_.change([&](tour::TourRecord& record) {
            tour::Progress progress = record.progress(profile());
            // Only a match against the opponent still to beat moves the tour on.
            if (progress.beaten == tourOpponent_) beatChampion = progress.matchOver(won);
            record.set(profile(), progress);
        });
        // Only remembered for now: the closing panel is drawn by drawStartScreen(), once the
        // player is back there.
        closingOpen_ = beatChampion;
    }
    // Back on the start screen after a tour match: the player's own choices again, and the ladder.
    if (tourOpponent_ >= 0 && mc.state() == GameState::Selecting) {
        // Also reached when a tour match is left before its end; then no result has been kept, and
        // the ladder opens with the same opponent next.
        mc.setOptions(savedOptions_);
        tourOpponent_ = -1;
        tourOpen = !closingOpen_;
    }
    // Leaves closingOpen_ alone, since it is set during the leg-over screen and must last until
    // the start screen.
    if (mc.state() != GameState::Selecting) practiceOpen = tourOpen = false;
    // A dart thrown after the question answers it: the game goes on.
    if (mc.state() == GameState::Flight) leaveAsked_ = false;
    // A practice game ends when every player's game is over.
    if (session_ && session_->finished() && !summaryOpen_) finishPractice();
}

void PracticeBoard::OnGUI() {
    GUI::skin(practiceSkin);
    // Everything below is placed in the layout's reference units. Width and height are scaled
    // separately, so the layout fills the screen whatever its shape. The matrix has to be set
    // before the first button, so that what is drawn and what is tapped agree.
    GUI::matrix(Matrix4x4::Scale(
        {double(Screen::width()) / layout::referenceWidth, double(Screen::height()) / layout::referenceHeight, 1}));
    if (controller_->state() == GameState::Selecting) {
        drawStartScreen();
        // Comes after drawStartScreen(), so the controller hears of the panels as this pass's taps
        // have left them. If a tap started a game, the flags are already false.
        controller_->showStartPanel(MatchController::StartPanel::Practice, practiceOpen || tourOpen || closingOpen_);
        return;
    }
    // Off the start screen no panel of this board is open there, and the controller is told so on
    // each pass.
    controller_->showStartPanel(MatchController::StartPanel::Practice, false);
    if (tourOpponent_ >= 0) drawTourMatch();
    if (session_) {
        drawPanels();
        if (summaryOpen_)
            drawSummary();
        else
            drawLeave();
    }
}

void PracticeBoard::drawLeave() {
    // A game left halfway keeps nothing: the player is asked once, and a second tap leaves. The
    // button is there while a dart is in hand: a tap while a gauge runs stops the gauge.
    if (controller_->state() != GameState::Aiming) return;
    if (leaveAsked_) text(layout::practiceLeaveQuestion, "TAP AGAIN TO LEAVE", font, TextAlign::Centre, gold);
    if (!GUI::Button(layout::practiceLeaveButton, "", practiceMenuStyle)) return;
    // The first tap just asks. The question is withdrawn when a dart flies (Update()) or a new
    // game starts.
    if (!leaveAsked_) {
        leaveAsked_ = true;
        return;
    }
    leaveAsked_ = false;
    // The order matters: the controller is playing by *sessionRules_, so its game ends first; the
    // rules were built on *session_, so they go before the session.
    controller_->endGame();
    sessionRules_.reset();
    session_.reset();
    practiceOpen = true;
}

// ---- The start screen ----

void PracticeBoard::drawStartScreen() {
    // The start screen's buttons; a tap opens one panel and closes the other.
    if (GUI::Button(layout::practiceButton, "", practiceStyle)) {
        // Read before the flag changes, because the panel is drawn further down in this same pass
        // and needs the records.
        readRecords();
        practiceOpen = !practiceOpen;
        tourOpen = closingOpen_ = false;
    }
    if (GUI::Button(layout::tourButton, "", tourStyle)) {
        readRecords();
        tourOpen = !tourOpen;
        practiceOpen = closingOpen_ = false;
    }
    // The lifetime statistics are closed while one of these panels is open, so the two are not
    // shown together.
    if (practiceOpen || tourOpen || closingOpen_)
        if (statistics_)
            if (const Ref<StatsBoard> board = statistics_->GetComponent<StatsBoard>()) board->lifetimeOpen = false;
    if (practiceOpen) drawMenu();
    if (tourOpen) drawLadder();
    if (closingOpen_) drawClosing();
}

void PracticeBoard::drawMenu() {
    GUI::DrawTexture(layout::practicePlate, menuPlate, ScaleMode::StretchToFill);
    const practice::PracticeRecords& kept = records();
    for (size_t i = 0; i < std::size(practice::allGames); ++i) {
        const GameKind kind = practice::allGames[i];
        const Rect& where = layout::practiceGameButtons[i];
        // The setup carries the chosen area and rules, so the button starts, and looks up the best
        // for, the form chosen now.
        const GameSetup setup = setupOf(kind);
        // A tap starts the game, but the rest of the menu is still drawn in this pass;
        // startPractice() has cleared practiceOpen for the next one.
        if (GUI::Button(where, "", practiceItemStyle)) startPractice(setup, practicePlayers);
        // The game's name, and its personal best under it once there is one.
        std::string name(practice::gameTitle(kind));
        if (kind == GameKind::HundredDarts) name += " " + setup.hundredDartsArea.label();
        const practice::GameRecord* record = kept.find(practice::PracticeRecords::key(setup));
        const std::string best = record && record->best ? "BEST " + bestText(kind, *record->best) : "";
        // Without a best the name sits in the middle of the button; with one it moves up to leave
        // room for the second line.
        const Rect nameLine = best.empty() ? middleLine(where) : Rect{where.x, where.y + 7, where.width, lineHeight};
        text({nameLine.x + 12, nameLine.y, nameLine.width - 24, lineHeight}, name, font);
        text({where.x + 12, where.y + 36, where.width - 24, lineHeight}, best, font, TextAlign::Left, gold);
    }
    if (GUI::Button(layout::practicePlayersButton, "", practiceSmallStyle))
        practicePlayers = practicePlayers == 1 ? 2 : 1;
    const Rect& players = layout::practicePlayersButton;
    text(middleLine(players), practicePlayers == 2 ? "2 PLAYERS" : "1 PLAYER", font, TextAlign::Centre);
    if (GUI::Button(layout::practiceAreaButton, "", practiceSmallStyle)) {
        // Steps through the areas and wraps at the end. A negative index is first raised to -1, so
        // the next tap gives 0 and not a negative remainder.
        hundredDartsArea = (std::max(hundredDartsArea, -1) + 1) % int32_t(std::size(hundredDartsAreas));
        // The parsed area is kept beside its index, and setupOf() and the label below use it; the
        // two must change together.
        hundredArea_ = areaOf(hundredDartsArea);
    }
    text(middleLine(layout::practiceAreaButton), "100 AT " + hundredArea_.label(), font, TextAlign::Centre);
    // The two rules a player chooses: each tap moves on to the next of the four forms.
    const Rect& rule = layout::practiceRuleLine;
    if (GUI::Button(rule, "", practiceSmallStyle)) {
        // The two choices form a number from 0 to 3: 2 for skips, 1 for no bull round. Adding one
        // moves on, and testing single bits wraps it: from no skips with the bull round (0) come
        // 1, no bull; 2, skips with the bull; 3, skips without it; then 4, whose two low bits are
        // clear, which is the start again.
        const int32_t form = (clockSkips ? 2 : 0) + (twentySevenBull ? 0 : 1) + 1;
        clockSkips = (form & 2) != 0;
        twentySevenBull = (form & 1) == 0;
    }
    text({rule.x, rule.y + 7, rule.width, lineHeight}, clockSkips ? "CLOCK: SKIPS ON" : "CLOCK: NO SKIPS", font,
         TextAlign::Centre, slate);
    text({rule.x, rule.y + 36, rule.width, lineHeight}, twentySevenBull ? "27: BULL ROUND" : "27: NO BULL", font,
         TextAlign::Centre, slate);
    if (GUI::Button(layout::practiceBackButton, "", practiceBackStyle)) practiceOpen = false;
}

// progress.beaten is both the number of opponents beaten and the index of the next one. With 3
// beaten, faces 0 to 2 have gold names with a plus, face 3 is lit with a cream name, and those
// from 4 on are shaded with slate names. Once the whole ladder is beaten there is no next
// opponent, and the play button is not drawn.
void PracticeBoard::drawLadder() {
    GUI::DrawTexture(layout::practicePlate, menuPlate, ScaleMode::StretchToFill);
    const tour::Progress progress = tourProgress();
    const auto& ladder = tour::opponents();
    for (int32_t i = 0; i < tour::opponentCount; ++i) {
        const Rect& where = layout::tourFaces[i];
        // The list of faces may be shorter than the ladder; an opponent without a picture still
        // gets a name.
        if (size_t(i) < faces.items().size()) GUI::DrawTexture(where, faces[i], ScaleMode::ScaleToFit);
        // Those still to meet behind the next one are in the dark.
        if (i > progress.beaten) GUI::DrawTexture(where, faceShade, ScaleMode::ScaleToFit);
        const std::string_view name = ladder[size_t(i)].name;
        // The part before the first space; a name without a space is taken whole, because find()
        // then gives npos.
        const std::string first(name.substr(0, name.find(' ')));
        const int colour = i < progress.beaten ? gold : i == progress.beaten ? cream : slate;
        text({where.x - 14, where.y + where.height + 2, where.width + 28, layout::tourFaceNameHeight},
             i < progress.beaten ? first + "+" : first, font, TextAlign::Centre, colour);
    }
    const Rect& lines = layout::tourNextLines;
    if (const tour::Opponent* next = progress.next()) {
        text({lines.x, lines.y + 4, lines.width, lineHeight},
             "NEXT: " + std::string(next->name) + ", " + std::string(next->title), font, TextAlign::Left, gold);
        const std::string legs =
            next->legsToWin == 1 ? "ONE LEG" : "FIRST TO " + std::to_string(next->legsToWin) + " LEGS";
        text({lines.x, lines.y + 38, lines.width, lineHeight}, "LEVEL " + std::to_string(next->level) + ", " + legs,
             font);
        text({lines.x, lines.y + 72, lines.width, lineHeight}, "\"" + std::string(next->line) + "\"", font,
             TextAlign::Left, slate);
        if (GUI::Button(layout::tourPlayButton, "", tourPlayStyle)) startTourMatch();
    } else {
        text({lines.x, lines.y + 4, lines.width, lineHeight}, "THE TOUR IS YOURS", font, TextAlign::Left, gold);
    }
    if (GUI::Button(layout::tourBackButton, "", practiceBackStyle)) tourOpen = false;
}

void PracticeBoard::drawClosing() {
    GUI::DrawTexture(layout::practicePlate, menuPlate, ScaleMode::StretchToFill);
    for (int32_t i = 0; i < tour::opponentCount; ++i)
        if (size_t(i) < faces.items().size()) GUI::DrawTexture(layout::tourFaces[i], faces[i], ScaleMode::ScaleToFit);
    const Rect& lines = layout::tourNextLines;
    text({lines.x, lines.y + 4, lines.width, lineHeight}, "YOU HAVE WON THE TOUR!", font, TextAlign::Left, gold);
    // The last opponent on the ladder is the champion. The count in the line below is fixed text,
    // so it has to change if the ladder's length does.
    const tour::Opponent& champion = tour::opponents().back();
    text({lines.x, lines.y + 38, lines.width, lineHeight},
         "ALL EIGHT BEATEN, " + std::string(champion.name) + " THE LAST", font);
    text({lines.x, lines.y + 72, lines.width, lineHeight}, "\"WELL THROWN. THE BOARD IS YOURS NOW.\"", font,
         TextAlign::Left, slate);
    if (GUI::Button(layout::tourBackButton, "", practiceBackStyle)) closingOpen_ = false;
}

// ---- A tour match ----

bool PracticeBoard::startTourMatch() {
    // Makes sure the progress is loaded, so the match is against the right opponent even if the
    // ladder was never opened.
    readRecords();
    const tour::Progress progress = tourProgress();
    const tour::Opponent* next = progress.next();
    // Nothing is changed when the tour is finished or a game is already on; the caller gets false.
    if (!next || controller_->state() != GameState::Selecting) return false;
    MatchController& mc = *controller_;
    // Saved before anything is changed, so Update() can put the player's choices back. The match
    // starts from a copy of them, and options not set below carry over.
    savedOptions_ = mc.options();
    MatchOptions tourMatch = savedOptions_;
    tourMatch.playerTwoHuman = false;
    tourMatch.computerLevel = next->level;
    tourMatch.matchLegs = next->legsToWin;
    mc.setOptions(tourMatch, /*borrowed=*/true);
    // Marks a tour match as on and names the opponent by index. Update() treats this mark together
    // with the Selecting state as a match that is over, so startMatch() below has to leave that
    // state before the next Update().
    tourOpponent_ = progress.beaten;
    tourResultKept_ = false;
    tourOpen = practiceOpen = false;
    mc.startMatch(501);  // as the 501 button starts a match
    return true;
}

void PracticeBoard::drawTourMatch() {
    const tour::Opponent& opponent = tour::opponents()[size_t(tourOpponent_)];
    if (size_t(tourOpponent_) < faces.items().size())
        GUI::DrawTexture(layout::tourMatchFace, faces[tourOpponent_], ScaleMode::ScaleToFit);
    const Rect& face = layout::tourMatchFace;
    // The line begins 100 units left of the face and is aligned right, so a long name grows to the
    // left and ends at the face's right edge.
    text({face.x - 100, face.y + face.height + 2, face.width + 100, layout::readableLine}, std::string(opponent.name),
         font, TextAlign::Right, gold);
}

// ---- Practice games ----

GameSetup PracticeBoard::setupOf(GameKind kind) const {
    // Each setup gets all three choices, whatever the kind of game.
    GameSetup setup{kind, hundredArea_};
    setup.clockSkips = clockSkips;
    setup.twentySevenBull = twentySevenBull;
    return setup;
}

void PracticeBoard::startPractice(const GameSetup& setup, int32_t players) {
    // The controller must be on the start screen; a caller coming from a finished game has to call
    // endGame() first.
    if (controller_->state() != GameState::Selecting) return;
    readRecords();
    // The old rules go before the session they were built on is replaced in the next line.
    sessionRules_.reset();
    session_ = std::make_unique<practice::PracticeSession>(setup, players);
    sessionRules_ = std::make_unique<practice::PracticeRules>(*session_);
    const practice::GameRecord* record = records().find(practice::PracticeRecords::key(setup));
    // Taken before the game, so finishPractice() compares the score with the best as it stood
    // without this game. It stays empty when the profile has no record for this setup.
    previousBest_ = record ? record->best : std::nullopt;
    newBest_ = false;
    // Update() finishes a game only while the summary is closed, so a flag left over from the last
    // game would keep this one from being recorded.
    summaryOpen_ = false;
    leaveAsked_ = false;
    practiceOpen = tourOpen = false;
    // Every player of a practice game throws by touch on this phone.
    controller_->playGame(*sessionRules_, {Seat::Touch, Seat::Touch});
}

void PracticeBoard::finishPractice() {
    // Each player's game goes into their own profile's records: player 2's in a game of two
    // (unless both play under one name).
    const GameSetup setup = session_->setup();
    const MatchOptions& o = controller_->options();
    std::vector<std::pair<std::string, int32_t>> scores = {{o.playerOneProfile, session_->game(1).summary().score}};
    // With one shared name only player 1's score is kept, so a single game does not add two scores
    // to the same profile.
    if (session_->players() == 2 && o.playerTwoProfile != o.playerOneProfile)
        scores.push_back({o.playerTwoProfile, session_->game(2).summary().score});
    // The scores and the setup are captured by copy: a change the store could not keep is applied
    // again with a later write, long after this function has returned.
    records_.change([scores, setup](practice::PracticeBook& kept) {
        for (const auto& [name, score] : scores) kept.of(name).add(setup, score);
    });
    const int32_t score = scores.front().second;
    // The first score for a setup is a new best. Otherwise isBetter() needs the kind, because the
    // clock games are scored by darts used, where fewer is better. This judges player 1 alone.
    newBest_ = !previousBest_ || practice::isBetter(setup.kind, score, *previousBest_);
    // Keeps Update() from recording the game again, and makes OnGUI() draw the summary in place of
    // the leave button.
    summaryOpen_ = true;
}

// Draws two panels in any case. In a game for one, the second shows the game's name and the best
// to beat, which is the best from before this game and does not move while it is played.
void PracticeBoard::drawPanels() {
    const practice::PracticeSession& s = *session_;
    constexpr double line = layout::readableLine;  // every line readable on a phone (game/Layout.h)
    for (int32_t player = 1; player <= 2; ++player) {
        const Rect& plate = layout::practicePanels[player - 1];
        GUI::DrawTexture(plate, panelPlate, ScaleMode::StretchToFill);
        const double x = plate.x + 8, w = plate.width - 16;
        if (player > s.players()) {
            // One player: the other panel names the game and the best to beat.
            text({x, plate.y + 8, w, line}, std::string(practice::gameTitle(s.setup().kind)), font, TextAlign::Centre,
                 gold);
            text({x, plate.y + 44, w, line}, "PERSONAL BEST", font, TextAlign::Centre, slate);
            text({x, plate.y + 76, w, 36}, previousBest_ ? bestText(s.setup().kind, *previousBest_) : "-", font,
                 TextAlign::Centre);
            if (s.setup().kind == GameKind::HundredDarts)
                text({x, plate.y + 118, w, line}, "AT " + s.setup().hundredDartsArea.label(), font, TextAlign::Centre,
                     slate);
            continue;
        }
        const practice::Progress p = s.game(player).progress();
        // Gold marks the player to throw; once the session is finished neither panel is lit.
        const bool up = s.currentPlayer() == player && !s.finished();
        text({x, plate.y + 6, w, line}, s.players() == 1 ? "YOU" : "PLAYER " + std::to_string(player), font,
             TextAlign::Centre, up ? gold : slate);
        text({x, plate.y + 38, w, line}, "TARGET", font, TextAlign::Centre, slate);
        // The games leave the target empty when they are finished.
        text({x, plate.y + 68, w, 44}, p.target.empty() ? "DONE" : p.target, font, TextAlign::Centre);
        text({x, plate.y + 116, w, line}, "DARTS " + std::to_string(p.dartsUsed), font, TextAlign::Centre);
        // A game scored by its darts has said it already.
        if (p.scoreName != "DARTS")
            text({x, plate.y + 148, w, line}, p.scoreName + " " + std::to_string(p.score), font, TextAlign::Centre,
                 gold);
        text({x, plate.y + 180, w, line}, p.line, font, TextAlign::Centre, slate);
    }
}

void PracticeBoard::drawSummary() {
    const practice::PracticeSession& s = *session_;
    const Rect& plate = layout::practiceSummaryPlate;
    GUI::DrawTexture(plate, summaryPlate, ScaleMode::StretchToFill);
    const GameKind kind = s.setup().kind;
    std::string title(practice::gameTitle(kind));
    if (kind == GameKind::HundredDarts) title += " AT " + s.setup().hundredDartsArea.label();
    constexpr double line = layout::readableLine;  // every line readable on a phone (game/Layout.h)
    text({plate.x, plate.y + 8, plate.width, line}, title, font, TextAlign::Centre, gold);
    // Leaves 20 units at each side and shares the rest: a plate 640 wide would give one player
    // 600, or two players 300 each.
    const double columnWidth = (double(plate.width) - 40) / s.players();
    for (int32_t player = 1; player <= s.players(); ++player) {
        const practice::Summary sum = s.game(player).summary();
        const double x = plate.x + 20 + (player - 1) * columnWidth;
        if (s.players() == 2)
            text({x, plate.y + 40, columnWidth, line},
                 "PLAYER " + std::to_string(player) + (s.winner() == player ? " WINS" : ""), font, TextAlign::Centre,
                 s.winner() == player ? gold : slate);
        text({x, plate.y + 70, columnWidth, 32}, sum.scoreText, font, TextAlign::Centre);
        text({x, plate.y + 104, columnWidth, line}, sum.overall.label + " " + percent(sum.overall), font,
             TextAlign::Centre);
        // previousBest_ belongs to player 1's profile, so player 2 gets no such line.
        if (player == 1) {
            // newBest_ is false only when there was an earlier best, so the fallback to this score
            // just keeps the expression valid.
            const std::string best =
                newBest_ ? "NEW PERSONAL BEST!" : "PERSONAL BEST " + bestText(kind, previousBest_.value_or(sum.score));
            text({x, plate.y + 134, columnWidth, line}, best, font, TextAlign::Centre, newBest_ ? gold : slate);
        }
    }
    if (s.players() == 1) {
        // Player 1's rates at each area, seven to a row.
        const std::vector<practice::HitRate> rates = s.game(1).summary().rates;
        const double cell = (double(plate.width) - 40) / 7;
        // Room for four rows of seven. Entry 9 goes to column 2 of row 1, counting both from 0;
        // the 21 entries of a full clock game fill three rows.
        for (size_t i = 0; i < rates.size() && i < 28; ++i) {
            const practice::HitRate& r = rates[i];
            const std::string shown = kind == GameKind::Checkout121
                                          ? r.label + (r.hits ? " OUT" : " -")
                                          : r.label + " " + std::to_string(r.hits) + "/" + std::to_string(r.darts);
            text({plate.x + 20 + double(i % 7) * cell, plate.y + 166 + double(i / 7) * 28, cell - 4, line}, shown, font,
                 TextAlign::Left, slate);
        }
    }
    if (GUI::Button(layout::practiceAgainButton, "", practiceAgainStyle)) {
        // Copied out because s refers to the session that startPractice() replaces, and
        // startPractice() still reads its setup after the old session is gone.
        const GameSetup setup = s.setup();
        const int32_t players = s.players();
        // Needed before the restart, as startPractice() does nothing unless the controller is on
        // the start screen.
        controller_->endGame();
        startPractice(setup, players);
        // s now refers to a session that no longer exists, so nothing below may run in this pass.
        return;
    }
    if (GUI::Button(layout::practiceMenuButton, "", practiceMenuStyle)) {
        // The same order as in drawLeave(): the controller's game, then the rules, then the
        // session. The result was already kept when the summary opened.
        controller_->endGame();
        sessionRules_.reset();
        session_.reset();
        summaryOpen_ = false;
        practiceOpen = true;
    }
}

}  // namespace game
