#include "game/Announcer.h"

namespace game {

std::string dartInWords(const Dart& dart) {
    if (dart.missed()) return "no score";
    const std::string points = std::to_string(dart.points());
    if (dart.number == bullNumber) return dart.multiplier == 2 ? "bull, " + points : "outer bull, " + points;
    const char* ring = dart.multiplier == 3 ? "treble " : dart.multiplier == 2 ? "double " : "single ";
    return ring + std::to_string(dart.number) + ", " + points;
}

DartAnnouncer::DartAnnouncer(MatchController& controller, Say say)
    : controller_(controller),
      say_(std::move(say)),
      subscription_(controller.subscribeToGame([this](const MatchEvent& event) { heard(event); })) {}

void DartAnnouncer::heard(const MatchEvent& event) {
    const bool twoPeople = controller_.options().playerTwoHuman;
    // A player as the start of a sentence, or inside one.
    auto name = [&](int32_t player, bool capital) -> std::string {
        if (twoPeople) return (capital ? "Player " : "player ") + std::to_string(player);
        if (player == 1) return capital ? "You" : "you";
        return capital ? "The computer" : "computer";
    };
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
                line += words.substr(0, words.find(','));
                if (event.marks > 0)
                    line += ", " + std::to_string(event.marks) + (event.marks == 1 ? " mark" : " marks");
                if (event.points > 0) line += ", " + std::to_string(event.points) + " points";
            } else {
                line += dartInWords(event.dart);
            }
            say_(line + (call.empty() ? "" : ", " + call) + ".");
        } else if (event.kind == MatchEvent::Kind::MatchOver) {
            say_(event.player == 0 ? std::string("The game is over.") : wins(event.player, "game"));
        }
        return;
    }
    const Match& match = controller_.match();
    if (event.kind == MatchEvent::Kind::DartLanded) {
        pending_ = (twoPeople || event.player == 1 ? name(event.player, true) : std::string("Computer")) + ": " +
                   dartInWords(event.dart) + (event.outcome == DartOutcome::Bust ? ", bust. " : ". ");
        if (event.outcome == DartOutcome::Checkout) return;  // said with the leg won, which comes next
    } else if (event.kind == MatchEvent::Kind::LegWon) {
        pending_ += wins(event.player, "leg");
        if (match.matchOver() && match.setup().legsToWin > 1) pending_ += wins(event.player, "match");
    } else {
        return;
    }
    const std::string text = pending_ + name(1, true) + " " + std::to_string(match.player(1).count) + ", " +
                             name(2, false) + " " + std::to_string(match.player(2).count) + ".";
    pending_.clear();
    say_(text);
}

}  // namespace game
