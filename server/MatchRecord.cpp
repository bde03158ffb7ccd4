#include "server/MatchRecord.h"

#include <nlohmann/json.hpp>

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
    }
    return "counted";
}

namespace {

MatchView freshView(const MatchRecord& record) {
    MatchView v;
    v.count = {record.startCount, record.startCount};
    v.turnStart = v.count;
    v.turn = record.firstThrower;
    v.legStarter = record.firstThrower;
    return v;
}

int other(int player) { return player == 1 ? 2 : 1; }

void nextTurn(MatchView& v) {
    v.turn = other(v.turn);
    v.dartInTurn = 1;
    v.turnStart = v.count;
    v.turnScores.clear();
}

}  // namespace

DartOutcome applyDart(MatchView& v, const MatchRecord& record, int score, int multiplier) {
    const int p = v.turn - 1;
    const int left = v.count[p] - score;
    v.turnScores.push_back(score);
    if (left == 0 && multiplier == 2) {
        v.count[p] = 0;
        ++v.legs[p];
        if (v.legs[p] >= record.legsToWin) {
            v.over = true;
            v.winner = v.turn;
            return DartOutcome::MatchWon;
        }
        // The next leg: both counts back to the start, the other player throws first.
        ++v.leg;
        v.legStarter = other(v.legStarter);
        v.count = {record.startCount, record.startCount};
        v.turnStart = v.count;
        v.turn = v.legStarter;
        v.dartInTurn = 1;
        v.turnScores.clear();
        return DartOutcome::LegWon;
    }
    if (left <= 1) {
        // A bust voids the whole turn.
        v.count[p] = v.turnStart[p];
        nextTurn(v);
        return DartOutcome::Bust;
    }
    v.count[p] = left;
    if (v.dartInTurn == 3) {
        nextTurn(v);
        return DartOutcome::TurnOver;
    }
    ++v.dartInTurn;
    return DartOutcome::Counted;
}

MatchView replay(const MatchRecord& record, DartOutcome* last) {
    MatchView v = freshView(record);
    for (const ThrownDart& d : record.darts) {
        const DartOutcome o = applyDart(v, record, d.score, d.multiplier);
        if (last) *last = o;
    }
    if (record.claimedBy != 0 && !v.over) {
        v.over = true;
        v.winner = record.claimedBy;
    }
    return v;
}

json toJson(const MatchRecord& r) {
    json darts = json::array();
    for (const ThrownDart& d : r.darts)
        darts.push_back({{"p", d.player},
                         {"aim", {d.aimX, d.aimY}},
                         {"gauges", {d.horizontal, d.vertical}},
                         {"landing", {d.landingX, d.landingY}},
                         {"score", d.score},
                         {"multiplier", d.multiplier}});
    json seats = json::array();
    for (const Seat& s : r.seats)
        seats.push_back(
            {{"name", s.name}, {"token", s.token}, {"connections", s.connections}, {"awaySince", s.awaySince}});
    return {{"v", protocolVersion},    {"code", r.code},       {"start", r.startCount},   {"legs", r.legsToWin},
            {"first", r.firstThrower}, {"created", r.created}, {"updated", r.updated},    {"host", r.hostAddress},
            {"seats", seats},          {"darts", darts},       {"claimedBy", r.claimedBy}};
}

MatchRecord recordFromJson(const json& j) {
    try {
        MatchRecord r;
        if (j.at("v").get<int>() != protocolVersion) throw std::runtime_error("a record of another version");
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
        }
        for (const json& d : j.at("darts")) {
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
            r.darts.push_back(t);
        }
        if ((r.startCount != 301 && r.startCount != 501) || (r.firstThrower != 1 && r.firstThrower != 2))
            throw std::runtime_error("a record with impossible settings");
        return r;
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("a malformed match record: ") + e.what());
    }
}

json stateJson(const MatchRecord& r, const MatchView& v, int you) {
    json players = json::array();
    for (int i = 0; i < 2; ++i)
        players.push_back({{"name", r.seats[i].name},
                           {"count", v.count[i]},
                           {"legs", v.legs[i]},
                           {"joined", !r.seats[i].token.empty()},
                           {"connected", r.seats[i].connections > 0},
                           {"awaySince", r.seats[i].awaySince}});
    const char* status = v.over ? "over" : r.full() ? "playing" : "open";
    return {{"code", r.code},
            {"start", r.startCount},
            {"legs", r.legsToWin},
            {"status", status},
            {"players", players},
            {"turn", v.turn},
            {"dart", v.dartInTurn},
            {"turnScores", v.turnScores},
            {"darts", r.darts.size()},
            {"leg", v.leg},
            {"legStarter", v.legStarter},
            {"winner", v.winner},
            {"claimed", r.claimedBy != 0},
            {"you", you}};
}

}  // namespace server
