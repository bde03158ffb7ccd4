/*
 * Turns match events into spoken sentences. In X01 the words for a dart gather in `pending_`
 * across the events it sets off, and go out with both counts at the last of them; in other modes a
 * landed dart is spoken at once. `update` polls the controller for a new turn or new advice and
 * repeats the frame's earlier words in front of that news, which is why `say` also keeps them in
 * `saidNow_`.
 */
#include "game/Announcer.h"

namespace game {

// Scoring darts have a comma before their points, and the Cricket branch of `heard` cuts there.
std::string dartInWords(const Dart& dart) {
    if (dart.missed()) return "no score";
    const std::string points = std::to_string(dart.points());
    if (dart.number == bullNumber) return dart.multiplier == 2 ? "bull, " + points : "outer bull, " + points;
    const char* ring = dart.multiplier == 3 ? "treble " : dart.multiplier == 2 ? "double " : "single ";
    return ring + std::to_string(dart.number) + ", " + points;
}

// The callback captures `this`, so the object must stay where it was built. `subscription_` is
// declared last, so the other members exist before an event can arrive. The controller is held by
// reference and must outlive the announcer.
DartAnnouncer::DartAnnouncer(MatchController& controller, Say say, Advice advice)
    : controller_(controller),
      say_(std::move(say)),
      advice_(std::move(advice)),
      subscription_(controller.subscribeToGame([this](const MatchEvent& event) { heard(event); })) {}

// A player as the start of a sentence, or inside one.
std::string DartAnnouncer::name(int32_t player, bool capital) const {
    if (controller_.options().playerTwoHuman) return (capital ? "Player " : "player ") + std::to_string(player);
    if (player == 1) return capital ? "You" : "you";
    return capital ? "The computer" : "computer";
}

void DartAnnouncer::say(const std::string& line) {
    saidNow_ += saidNow_.empty() ? line : " " + line;
    say_(line);
}

void DartAnnouncer::update() {
    const GameState state = controller_.state();
    const bool playing = state != GameState::Selecting && state != GameState::LegOver;
    // Forgetting the player and the advice here makes the next leg announce both afresh, even when
    // the same player starts.
    if (!playing || controller_.rules().mode() != GameMode::X01) {
        playerUp_ = 0;
        adviceSaid_.clear();
        saidNow_.clear();
        return;
    }
    std::string news;
    const int32_t up = controller_.standing().currentPlayer;
    // `playerUp_` changes only while aiming, so a change of player during a pause is announced
    // once aiming begins.
    if (state == GameState::Aiming && up != playerUp_ && (up == 1 || up == 2)) {
        playerUp_ = up;
        const std::string whose = controller_.options().playerTwoHuman ? "Player " + std::to_string(up) + "'s"
                                  : up == 1                            ? std::string("Your")
                                                                       : std::string("The computer's");
        const MatchController::Standing& s = controller_.standing();
        news = whose + " turn, " + std::to_string(up == 1 ? s.playerOneRemaining : s.playerTwoRemaining) + " left.";
    }
    if (advice_ && state == GameState::Aiming) {
        std::string advice;
        for (const std::string& line : advice_()) advice += advice.empty() ? line : ", or " + line;
        if (advice != adviceSaid_) {
            // Empty advice is stored too, so the same route is said again if it goes away and
            // comes back.
            adviceSaid_ = advice;
            if (!advice.empty()) news += (news.empty() ? "" : " ") + std::string("Checkout: ") + advice + ".";
        }
    }
    // A live region reads its latest words: what the darts said this frame goes with the news.
    if (!news.empty()) say_(saidNow_.empty() ? news : saidNow_ + " " + news);
    // Must come after `say`, which adds the news to `saidNow_`; otherwise the next news would
    // repeat it.
    saidNow_.clear();
}

void DartAnnouncer::heard(const MatchEvent& event) {
    const bool twoPeople = controller_.options().playerTwoHuman;
    auto wins = [&](int32_t player, const char* what) {
        return name(player, true) + (!twoPeople && player == 1 ? " win the " : " wins the ") + what + ". ";
    };
    if (event.mode != GameMode::X01) {
        // Another game has no counts to read out: each dart, with the game's word for it.
        if (event.kind == MatchEvent::Kind::DartLanded) {
            std::string call;
            for (const char c : event.call) call += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            std::string line = name(event.player, true) + ": ";
            if (event.mode == GameMode::Cricket) {
                // Cricket counts marks, not the area's points.
                const std::string words = dartInWords(event.dart);
                // "treble 20, 60" becomes "treble 20", ready for ", 3 marks". "no score" has no
                // comma, so `find` gives npos and the whole text stays.
                line += words.substr(0, words.find(','));
                if (event.marks > 0)
                    line += ", " + std::to_string(event.marks) + (event.marks == 1 ? " mark" : " marks");
                if (event.points > 0) line += ", " + std::to_string(event.points) + " points";
            } else {
                line += dartInWords(event.dart);
            }
            say(line + (call.empty() ? "" : ", " + call) + ".");
        } else if (event.kind == MatchEvent::Kind::MatchOver) {
            say(event.player == 0 ? std::string("The game is over.") : wins(event.player, "game"));
        }
        return;
    }
    const Match& match = controller_.match();
    if (event.kind == MatchEvent::Kind::DartLanded) {
        // Assigned, not appended: each dart starts the text anew.
        pending_ = (twoPeople || event.player == 1 ? name(event.player, true) : std::string("Computer")) + ": " +
                   dartInWords(event.dart) + (event.outcome == DartOutcome::Bust ? ", bust. " : ". ");
        // A turn's last dart is said with the turn, a checkout with the leg won: both come next.
        if (event.outcome != DartOutcome::Counted && event.outcome != DartOutcome::Missed) return;
        if (event.dartNumber >= dartsPerTurn) return;
    } else if (event.kind == MatchEvent::Kind::TurnOver) {
        // `pending_` is left as it is, so that the leg's win can follow the finishing dart.
        if (event.outcome == DartOutcome::Checkout) return;
        if (event.points == 180) pending_ += "One hundred and eighty! ";
    } else if (event.kind == MatchEvent::Kind::LegWon) {
        pending_ += wins(event.player, "leg");
        // In a match of one leg the leg's win says it all.
        if (match.matchOver() && match.setup().legsToWin > 1) pending_ += wins(event.player, "match");
    } else {
        return;
    }
    const std::string text = pending_ + name(1, true) + " " + std::to_string(match.player(1).count) + ", " +
                             name(2, false) + " " + std::to_string(match.player(2).count) + ".";
    pending_.clear();
    say(text);
}

}  // namespace game
