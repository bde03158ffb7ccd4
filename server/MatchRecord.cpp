/*
 * A match is kept as its settings, its seats and the darts thrown; the score, the turn and the
 * winner are worked out from these by playing the darts through the game's rules again. replay()
 * starts a MatchView and hands it each dart through applyDart(), which lets the rules model decide
 * and then copies the model's figures into the view's own fields. toJson() and recordFromJson()
 * carry a record to and from its stored form. stateJson() joins a record with its view for one
 * player, so the two must be of the same match after the same darts.
 */
#include "server/MatchRecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace server {

using nlohmann::json;

const char* outcomeName(DartOutcome outcome) {
    switch (outcome) {
        case DartOutcome::Counted:
            return "counted";
        case DartOutcome::TurnOver:
            return "turn-over";
        case DartOutcome::Bust:
            return "bust";
        case DartOutcome::LegWon:
            return "leg-won";
        case DartOutcome::MatchWon:
            return "match-won";
        case DartOutcome::MatchDrawn:
            return "match-drawn";
    }
    // Reached only by a value that no case above names.
    return "counted";
}

namespace {

// The view of the match as the game's rules have it after the darts so far.
void readModel(MatchView& v) {
    const game::Rules& rules = v.rules();
    // The rules number the players 1 and 2 and the view's arrays start at 0, so player 2's legs go
    // to legs[1].
    for (int p = 1; p <= 2; ++p) {
        v.legs[p - 1] = rules.view(p).legs;
        if (v.game == game::GameMode::Cricket) {
            const game::CricketPlayer& player = v.cricket.player(p);
            v.points[p - 1] = player.points;
            for (size_t i = 0; i < game::cricketTargets.size(); ++i)
                v.marks[p - 1][i] = v.cricket.marks(p, game::cricketTargets[i]);
        } else {
            v.count[p - 1] = v.model.player(p).count;
            v.turnStart[p - 1] = v.model.player(p).turnStart;
        }
    }
    v.turn = rules.current();
    v.dartInTurn = rules.dartNumber();
    v.legStarter = rules.legStarter();
    // Overwritten at each dart, so an end the model does not know of, such as the dart limit or a
    // claimed win, has to be set after this.
    v.over = rules.matchOver();
    v.winner = rules.matchWinner();
}

game::MatchSetup x01Setup(const MatchRecord& r) {
    // A Cricket record has no start count: its x01 model stays unused on the usual 501.
    return {.startCount = r.game == game::GameMode::X01 ? r.startCount : 501,
            .legsToWin = r.legsToWin,
            .firstThrower = r.firstThrower};
}

}  // namespace

MatchView::MatchView(const MatchRecord& record)
    : game(record.game),
      model(x01Setup(record)),
      cricket({.legsToWin = record.legsToWin, .firstThrower = record.firstThrower, .cutThroat = record.cutThroat}) {
    // A view without a dart is already complete: whose turn it is and the opening scores come from
    // the fresh model.
    readModel(*this);
}

// Moves the view on by one dart and says what the dart did. From the record it takes only the dart
// limit, never the darts, so it makes no difference whether this dart has been added to the record
// yet. Whose dart it is comes from the model's own turn.
DartOutcome applyDart(MatchView& v, const MatchRecord& record, int score, int multiplier) {
    // The game's own rules decide the dart, as they do in a local match, and say what it did.
    game::Rules& m = v.rules();
    game::MatchEvent landed;
    {
        // The handler writes to the local `landed`, which is read straight after this block, so
        // the event has to arrive while apply() runs.
        const game::MatchSubscription told = m.subscribe([&](const game::MatchEvent& e) {
            if (e.kind == game::MatchEvent::Kind::DartLanded) landed = e;
        });
        m.apply(game::Dart::fromScore(score, multiplier));
    }
    const game::DartOutcome outcome = landed.outcome;
    ++v.legDarts;
    v.lastPoints = landed.points;
    v.lastMarks = landed.marks;
    // Holds the darts of the turn under way: it is emptied when the turn or the leg ends, while
    // lastPoints and lastMarks still tell of the dart that ended it.
    v.turnScores.push_back(score);
    if (v.game == game::GameMode::Cricket) v.turnMarks.push_back(landed.marks);
    DartOutcome result;
    if (outcome == game::DartOutcome::Checkout) {
        if (m.matchOver()) {
            // The scores of the turn are left in place here, so the state of a won match still
            // shows the darts of its last turn.
            result = DartOutcome::MatchWon;
        } else {
            // Straight on to the next leg: the other player throws first.
            m.startNextLeg();
            ++v.leg;
            v.legDarts = 0;
            v.turnScores.clear();
            v.turnMarks.clear();
            result = DartOutcome::LegWon;
        }
    } else {
        // Bust is asked first, so a bust that also ends the turn comes back as Bust. turnOver()
        // has to be asked before advance() moves the model on.
        result = outcome == game::DartOutcome::Bust ? DartOutcome::Bust
                 : m.turnOver()                     ? DartOutcome::TurnOver
                                                    : DartOutcome::Counted;
        m.advance();
        if (result != DartOutcome::Counted) {
            v.turnScores.clear();
            v.turnMarks.clear();
        }
    }
    readModel(v);
    // A leg that will not end (two players missing on purpose, or a script) ends the match
    // drawn at the record's limit, so that every match comes to an end.
    if (!v.over && record.legDartLimit > 0 && v.legDarts >= record.legDartLimit) {
        v.over = v.drawn = true;
        v.winner = 0;
        result = DartOutcome::MatchDrawn;
    }
    return result;
}

// With `last` given, it receives the outcome of the final dart; for a record without darts it is
// left untouched.
MatchView replay(const MatchRecord& record, DartOutcome* last) {
    MatchView v(record);
    for (const ThrownDart& d : record.darts) {
        const DartOutcome o = applyDart(v, record, d.score, d.multiplier);
        if (last) *last = o;
    }
    // A claim counts only when the darts have not ended the match: a win or a draw on the board
    // stands.
    if (record.claimedBy != 0 && !v.over) {
        v.over = true;
        v.winner = record.claimedBy;
    }
    return v;
}

// The pairs carry no names, so dartFromJson() must read them in this same order.
json dartJson(const ThrownDart& d) {
    return {{"p", d.player},
            {"aim", {d.aimX, d.aimY}},
            {"gauges", {d.horizontal, d.vertical}},
            {"landing", {d.landingX, d.landingY}},
            {"score", d.score},
            {"multiplier", d.multiplier}};
}

ThrownDart dartFromJson(const json& d) {
    ThrownDart t;
    t.player = d.at("p").get<int>();
    t.aimX = d.at("aim").at(0).get<double>();
    t.aimY = d.at("aim").at(1).get<double>();
    t.horizontal = d.at("gauges").at(0).get<double>();
    t.vertical = d.at("gauges").at(1).get<double>();
    t.landingX = d.at("landing").at(0).get<double>();
    t.landingY = d.at("landing").at(1).get<double>();
    t.score = d.at("score").get<int>();
    t.multiplier = d.at("multiplier").get<int>();
    return t;
}

// Writes the darts from index `firstDart` on. FileStore::flush() passes the number the journal
// already holds: with 7 held and 8 thrown, only the last goes out. When no dart is new the array
// is empty, and the record still carries changed settings and seats.
json toJson(const MatchRecord& r, size_t firstDart) {
    json darts = json::array();
    for (size_t i = firstDart; i < r.darts.size(); ++i) darts.push_back(dartJson(r.darts[i]));
    json seats = json::array();
    for (const Seat& s : r.seats)
        seats.push_back({{"name", s.name},
                         {"token", s.token},
                         {"connections", s.connections},
                         {"processes", s.processes},
                         {"awaySince", s.awaySince}});
    const bool cricket = r.game == game::GameMode::Cricket;
    // recordFromJson() refuses a record whose version and game disagree, so the two must change
    // together.
    json j = {{"v", cricket ? cricketRecordVersion : x01RecordVersion},
              {"code", r.code},
              {"start", r.startCount},
              {"legs", r.legsToWin},
              {"first", r.firstThrower},
              {"created", r.created},
              {"updated", r.updated},
              {"host", r.hostAddress},
              {"seats", seats},
              {"darts", darts},
              {"claimedBy", r.claimedBy}};
    if (cricket) {
        j["game"] = game::nameOf(r.game);
        j["cutThroat"] = r.cutThroat;
    }
    // Written only when they say something, so that a record is otherwise as it was before.
    if (r.finished != 0) j["finished"] = r.finished;
    // A missing limit is read back as the default, so changing defaultLegDartLimit also changes
    // the limit of stored matches that left it out, and with it what their replay gives.
    if (r.legDartLimit != defaultLegDartLimit) j["legDartLimit"] = r.legDartLimit;
    return j;
}

std::optional<game::GameMode> gameNamed(const std::string& name) {
    if (name == game::nameOf(game::GameMode::X01)) return game::GameMode::X01;
    if (name == game::nameOf(game::GameMode::Cricket)) return game::GameMode::Cricket;
    return std::nullopt;
}

// Gives a whole record or throws std::runtime_error. FileStore prints the message as the reason
// for cutting a journal line.
MatchRecord recordFromJson(const json& j) {
    try {
        MatchRecord r;
        const int version = j.at("v").get<int>();
        if (version != x01RecordVersion && version != cricketRecordVersion)
            throw std::runtime_error("a record of another version");
        // Records made before Cricket name no game: they are x01.
        if (j.contains("game")) {
            const std::optional<game::GameMode> named = gameNamed(j.at("game").get<std::string>());
            if (!named) throw std::runtime_error("a record of an unknown game");
            r.game = *named;
        }
        // Both sides are yes or no: a Cricket record with the x01 version is refused, and so is an
        // x01 record with the Cricket one.
        if ((r.game == game::GameMode::Cricket) != (version == cricketRecordVersion))
            throw std::runtime_error("a record whose version is not its game's");
        r.cutThroat = j.value("cutThroat", false);
        r.code = j.at("code").get<std::string>();
        r.startCount = j.at("start").get<int>();
        r.legsToWin = j.at("legs").get<int>();
        r.firstThrower = j.at("first").get<int>();
        r.created = j.at("created").get<int64_t>();
        r.updated = j.at("updated").get<int64_t>();
        r.hostAddress = j.at("host").get<std::string>();
        r.claimedBy = j.at("claimedBy").get<int>();
        const json& seats = j.at("seats");
        if (!seats.is_array() || seats.size() != 2) throw std::runtime_error("a match has two seats");
        for (size_t i = 0; i < 2; ++i) {
            r.seats[i].name = seats[i].at("name").get<std::string>();
            r.seats[i].token = seats[i].at("token").get<std::string>();
            r.seats[i].connections = seats[i].at("connections").get<int>();
            r.seats[i].awaySince = seats[i].at("awaySince").get<int64_t>();
            // Records written before connections were kept by process have none.
            if (seats[i].contains("processes"))
                r.seats[i].processes = seats[i].at("processes").get<std::map<std::string, int>>();
        }
        // 0 means that no end was noted; FileStore fills it in at start for a full match whose
        // replay is over.
        r.finished = j.value("finished", int64_t{0});
        r.legDartLimit = j.value("legDartLimit", defaultLegDartLimit);
        for (const json& d : j.at("darts")) r.darts.push_back(dartFromJson(d));
        // The start count is checked for x01 alone, as x01Setup() ignores it for Cricket.
        if ((r.game == game::GameMode::X01 && r.startCount != 301 && r.startCount != 501) ||
            (r.firstThrower != 1 && r.firstThrower != 2))
            throw std::runtime_error("a record with impossible settings");
        return r;
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("a malformed match record: ") + e.what());
    }
}

// `you` is passed on as given. Seat tokens are left out: a player's entry tells only whether there
// is one.
json stateJson(const MatchRecord& r, const MatchView& v, int you, int version) {
    const bool cricket = r.game == game::GameMode::Cricket;
    json players = json::array();
    for (int i = 0; i < 2; ++i) {
        json p = {{"name", r.seats[i].name}};
        if (cricket) {
            p["points"] = v.points[size_t(i)];
            p["marks"] = v.marks[size_t(i)];
        } else {
            p["count"] = v.count[size_t(i)];
        }
        p["legs"] = v.legs[size_t(i)];
        p["joined"] = !r.seats[i].token.empty();
        p["connected"] = r.seats[i].connections > 0;
        p["awaySince"] = r.seats[i].awaySince;
        players.push_back(std::move(p));
    }
    // Where this turn's darts are in the board, so that a phone coming back draws them again.
    json turnDarts = json::array();
    // This turn's darts are the last ones of the record: with 8 darts and 2 in the turn, those at
    // 6 and 7. The smaller size is taken because the subtraction below is unsigned and would wrap
    // round.
    const size_t inTurn = std::min(v.turnScores.size(), r.darts.size());
    for (size_t i = r.darts.size() - inTurn; i < r.darts.size(); ++i)
        turnDarts.push_back(json::array({r.darts[i].landingX, r.darts[i].landingY}));
    // Over is asked first, so a finished match is "over" whether or not both seats are taken.
    const char* status = v.over ? "over" : r.full() ? "playing" : "open";
    json state = {{"code", r.code}};
    // Below version 2 the state has no "game" key, whichever game is played.
    if (version >= 2) state["game"] = game::nameOf(r.game);
    if (cricket) {
        state["cutThroat"] = r.cutThroat;
        state["targets"] = game::cricketTargets;
    } else {
        state["start"] = r.startCount;
    }
    state.update({{"legs", r.legsToWin},
                  {"status", status},
                  {"players", players},
                  {"turn", v.turn},
                  {"dart", v.dartInTurn},
                  {"turnScores", v.turnScores},
                  {"turnDarts", turnDarts},
                  {"darts", r.darts.size()},
                  {"leg", v.leg},
                  {"legStarter", v.legStarter},
                  {"winner", v.winner},
                  {"claimed", r.claimedBy != 0},
                  {"you", you}});
    if (cricket) state["turnMarks"] = v.turnMarks;
    // Left out otherwise, so a missing "drawn" means the match is not drawn.
    if (v.drawn) state["drawn"] = true;
    return state;
}

}  // namespace server
