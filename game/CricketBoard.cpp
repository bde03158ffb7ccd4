/*
 * Runs Cricket on the screen, from the tap that starts a match to the kept figures of each person.
 * The rules live in cricket_, which is handed to the match controller to be played. Its events
 * feed the running statistics and, when a leg is won, the records. OnGUI picks what to draw from
 * the controller's state: start buttons while selecting, then panels, then the leg's summary on
 * top. Start must run first, since the drawing and starting code uses the controller without
 * checking it.
 */
#include "game/CricketBoard.h"

#include "engine/core/Services.h"
#include "engine/gui/Text.h"
#include "game/Layout.h"
#include "game/MatchController.h"
#include "game/MatchScreens.h"
#include "game/ScreenLayer.h"
#include "game/modes/CricketStrategy.h"

#include <cstdio>

namespace game {

using namespace engine;

namespace {

// Colours of the glyph atlas.
constexpr int cream = 0, gold = 1, slate = 2;

void text(const Rect& where, const std::string& line, Ref<Texture> atlas, TextAlign align = TextAlign::Left,
          int colour = cream) {
    GUI::DrawText(where, line, atlas, align, colour);
}

// Two digits after the point, so 7 marks in 3 rounds print as 2.33. snprintf never writes past the
// 16 characters, cutting a longer number short.
std::string oneDecimal(double value) {
    char out[16];
    std::snprintf(out, sizeof out, "%.2f", value);
    return out;
}

std::string numberName(int32_t number) { return number == bullNumber ? "BULL" : std::to_string(number); }

}  // namespace

// Three marks and anything above share the ringed cross, so a caller need not cap the count first.
std::string marksText(int32_t marks) {
    switch (marks) {
        case 0:
            return "";
        case 1:
            return "/";
        case 2:
            return "X";
        default:
            return "(X)";
    }
}

std::vector<FieldInfo> CricketBoard::serializedFields() {
    using B = CricketBoard;
    return {field("match", &B::match), field("font", &B::font), field("panelPlate", &B::panelPlate),
            field("summaryPlate", &B::summaryPlate), field("skin", &B::skin)};
}

// Both feeds are kept as members along with the board, because the record callback captures this.
// The statistics listen first: keepLeg reads their leg figures during the LegWon event itself.
void CricketBoard::Start() {
    controller_ = match->GetComponent<MatchController>();
    statisticsFeed_ = statistics_.listen(cricket_);
    recordFeed_ = cricket_.subscribe([this](const MatchEvent& event) {
        if (event.kind == MatchEvent::Kind::LegWon) keepLeg(event.player);
    });
}

void CricketBoard::useStore(RecordStore* store) { records_.useStore(store); }

// Seats are paired with profiles so that a caller can look up a seat's statistics and file them
// under a name. The computer never appears here, so its legs are not kept.
std::vector<std::pair<int32_t, std::string>> CricketBoard::peopleHere() const {
    const MatchOptions& o = controller_->options();
    std::vector<std::pair<int32_t, std::string>> people = {{1, o.playerOneProfile}};
    // One name for both players would count the leg twice.
    if (o.playerTwoHuman && o.playerTwoProfile != o.playerOneProfile) people.emplace_back(2, o.playerTwoProfile);
    return people;
}

// The winner is compared with the seat, not the profile: if the computer wins as player 2, the
// person in seat 1 gets a leg played but not won. A profile without figures yet starts from zeros.
void CricketBoard::keepLeg(int32_t winner) {
    const auto people = peopleHere();
    records_.change([&](CricketBook& book) {
        for (const auto& [seat, profile] : people) book.of(profile).addLeg(statistics_.leg(seat), winner == seat);
    });
}

// Compares addresses, not kinds of game: it holds only when this board's own rules are the ones on
// screen. The null check makes it answer false before Start has found the controller.
bool CricketBoard::playing() const { return controller_ && &controller_->rulesOnScreen() == &cricket_; }

// Ignored unless the controller is still selecting, so a match under way can't be restarted. The
// rules are set up before the controller takes them over. The aim callback reads cricket_ when it
// is called, not now, so the computer's target follows the marks as they stand at that dart.
void CricketBoard::startCricket(bool cutThroat) {
    MatchController& mc = *controller_;
    if (mc.state() != GameState::Selecting) return;
    records_.refresh();  // the kept figures as they are now, other games' legs with them
    cricket_.start({.legsToWin = mc.options().matchLegs, .firstThrower = 1, .cutThroat = cutThroat});
    const Seat two = mc.options().playerTwoHuman ? Seat::Touch : Seat::Computer;
    mc.playGame(cricket_, {Seat::Touch, two}, [this](int32_t player) { return cricketTarget(cricket_, player); });
}

std::string CricketBoard::nameOf(int32_t player) const {
    if (controller_->options().playerTwoHuman) return "PLAYER " + std::to_string(player);
    return player == 1 ? "YOU" : "COMPUTER";
}

// The skin and the reference screen come first because everything drawn below relies on them. The
// playing() test keeps this board off the screen during other games, which share the same
// controller.
void CricketBoard::OnGUI() {
    GUI::skin(skin);
    screen::useReferenceScreen();
    MatchController& mc = *controller_;
    if (mc.state() == GameState::Selecting) {
        if (mc.options().cricket && !mc.choicesCovered()) drawStartButtons();
        return;
    }
    if (!playing()) return;
    drawPanels();
    if (mc.state() == GameState::LegOver) drawLegOver();
}

void CricketBoard::drawStartButtons() {
    // Where 301 and 501 stand: the standard game, and cut-throat.
    const auto play = [&](const Rect& where, const char* style, const char* name, bool cutThroat) {
        // The tap is remembered and acted on only after the label is drawn, so the button is
        // complete in the frame that starts the match.
        const bool tapped = GUI::Button(where, screen::fingertipArea(where), style);
        constexpr double line = layout::readableLine;
        text({where.x, where.y + (where.height - line) / 2, where.width, line}, name, font, TextAlign::Centre, gold);
        if (tapped) startCricket(cutThroat);
    };
    play(layout::play301Button, playCricketStyle, "CRICKET", false);
    play(layout::play501Button, playCutThroatStyle, "CUT-THROAT", true);
}

void CricketBoard::drawPanels() {
    // Each player's board: name, points, then a row for each number with its marks; a number
    // both players have closed is dead and drawn in blue-grey.
    constexpr double line = layout::readableLine;  // every line readable on a phone (game/Layout.h)
    for (int32_t player = 1; player <= 2; ++player) {
        const Rect& plate = layout::cricketPanels[player - 1];
        GUI::DrawTexture(plate, panelPlate, ScaleMode::StretchToFill);
        const double x = plate.x + 10, w = plate.width - 20;
        // Once the leg is over neither name is gold, as nobody is left to throw.
        const bool up = cricket_.current() == player && !cricket_.legOver();
        text({x, plate.y + 4, w, line}, nameOf(player), font, TextAlign::Centre, up ? gold : slate);
        text({x, plate.y + 32, w, 34}, std::to_string(cricket_.points(player)), font, TextAlign::Centre);
        text({x, plate.y + 66, w, line}, cricket_.cutThroat() ? "POINTS AGAINST" : "POINTS", font, TextAlign::Centre,
             slate);
        // Rows stand 30 apart, starting 96 below the plate's top: the third row is at 96 + 2 * 30
        // = 156. Number and marks take half the width each, aligned to opposite edges.
        for (size_t row = 0; row < cricketTargets.size(); ++row) {
            const int32_t number = cricketTargets[row];
            const bool dead = cricket_.closed(1, number) && cricket_.closed(2, number);
            const double y = plate.y + 96 + double(row) * 30;
            text({x, y, w * 0.5, line}, numberName(number), font, TextAlign::Left, dead ? slate : gold);
            text({x + w * 0.5, y, w * 0.5, line}, marksText(cricket_.marks(player, number)), font, TextAlign::Right,
                 dead ? slate : cream);
        }
        text({x, plate.y + plate.height - 32, w, line}, "MPR " + oneDecimal(statistics_.leg(player).marksPerRound()),
             font, TextAlign::Centre, slate);
    }
}

void CricketBoard::drawLegOver() {
    const Rect& plate = layout::cricketSummaryPlate;
    GUI::DrawTexture(plate, summaryPlate, ScaleMode::StretchToFill);
    // The controller's winner: the rules' own, or the player a match server gave the match to.
    const int32_t winner = controller_->standing().winner;
    const bool matchOver = cricket_.matchOver();
    // Against the computer, player 1 reads "YOU WIN"; every other winner takes "WINS". A match of
    // a single leg says "THE LEG" even though it also ends the match.
    std::string title = nameOf(winner) + (winner == 1 && !controller_->options().playerTwoHuman ? " WIN" : " WINS");
    title += matchOver && cricket_.setup().legsToWin > 1 ? " THE MATCH" : " THE LEG";
    constexpr double line = layout::readableLine;  // every line readable on a phone (game/Layout.h)
    text({plate.x, plate.y + 10, plate.width, line}, title, font, TextAlign::Centre, gold);
    for (int32_t player = 1; player <= 2; ++player) {
        const CricketStats& leg = statistics_.leg(player);
        // Two equal columns inside margins of 20: on a plate 400 wide each is 180, starting 20 and
        // 200 from the left edge. The all-legs figures below use the same columns, picked by seat.
        const double x = plate.x + 20 + double(player - 1) * (double(plate.width) - 40) / 2;
        const double w = (double(plate.width) - 40) / 2;
        text({x, plate.y + 42, w, line}, nameOf(player), font, TextAlign::Centre, slate);
        text({x, plate.y + 72, w, line}, "MPR " + oneDecimal(leg.marksPerRound()), font, TextAlign::Centre);
        text({x, plate.y + 102, w, line}, std::to_string(leg.marks) + " MARKS, " + std::to_string(leg.darts) + " DARTS",
             font, TextAlign::Centre, slate);
        text({x, plate.y + 132, w, line}, "LEGS " + std::to_string(cricket_.player(player).legs), font,
             TextAlign::Centre, slate);
    }
    // Each person's Cricket over every leg on this phone, this one included.
    for (const auto& [seat, profile] : peopleHere()) {
        // With the computer as opponent, or one profile in both seats, only the left column gets
        // these lines.
        const CricketFigures& f = records_.value().of(profile);
        const double x = plate.x + 20 + double(seat - 1) * (double(plate.width) - 40) / 2;
        const double w = (double(plate.width) - 40) / 2;
        text({x, plate.y + 164, w, line}, "ALL LEGS MPR " + oneDecimal(f.marksPerRound()), font, TextAlign::Centre,
             gold);
        text({x, plate.y + 194, w, line}, "WON " + std::to_string(f.legsWon) + " OF " + std::to_string(f.legsPlayed),
             font, TextAlign::Centre, slate);
    }
    // The rules decide which button appears: a finished match can only be closed, an unfinished
    // one only carried on to its next leg.
    if (matchOver) {
        if (GUI::Button(layout::legOverButton, "", matchAgainStyle)) controller_->endGame();
    } else if (GUI::Button(layout::legOverButton, "", nextLegStyle)) {
        controller_->startNextLeg();
    }
}

}  // namespace game
