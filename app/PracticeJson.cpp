/*
 * Turns a practice board into ordered JSON, where keys come out in the order they are written
 * here. practiceJson works from the session down, through playerJson to rateJson for each player,
 * then adds the kept records; tourJson reads the tour state separately. Both only read the board.
 */
#include "app/PracticeJson.h"

namespace app {

using json = nlohmann::ordered_json;
using namespace game::practice;

namespace {

// Each inner pair begins with a string, so the library builds an object from the braces, not an
// array.
json rateJson(const HitRate& rate) { return {{"label", rate.label}, {"hits", rate.hits}, {"darts", rate.darts}}; }

json playerJson(const PracticeGame& game) {
    const Progress p = game.progress();
    json out = {{"target", p.target},       {"darts", p.dartsUsed}, {"score", p.score},
                {"scoreName", p.scoreName}, {"line", p.line},       {"finished", game.finished()}};
    // The summary is asked for only once this player's game is finished; until then the key is
    // absent, not null.
    if (game.finished()) {
        const Summary s = game.summary();
        json rates = json::array();
        for (const HitRate& r : s.rates) rates.push_back(rateJson(r));
        out["summary"] = {
            {"score", s.score}, {"text", s.scoreText}, {"overall", rateJson(s.overall)}, {"rates", rates}};
    }
    return out;
}

}  // namespace

json practiceJson(const game::PracticeBoard& board) {
    json out;
    if (const PracticeSession* session = board.session()) {
        json players = json::array();
        // Players are numbered from 1 but the array from 0: in a game of two, game(2) lands at
        // players[1].
        for (int32_t p = 1; p <= session->players(); ++p) players.push_back(playerJson(session->game(p)));
        out["game"] = std::string(gameId(session->setup().kind));
        out["key"] = PracticeRecords::key(session->setup());
        out["players"] = players;
        out["current"] = session->currentPlayer();
        out["finished"] = session->finished();
        out["winner"] = session->winner();
        out["newBest"] = board.newBest();
    } else {
        // Without a session this null is the only game field written; "players", "winner" and the
        // rest are absent.
        out["game"] = nullptr;
    }
    const auto recordsJson = [](const PracticeRecords& records) {
        // Starts as an object so that a profile with no records gives {} and not null.
        json kept = json::object();
        for (const std::string& key : records.keys()) {
            // The key comes from these same records, so the result of find is used without a
            // check.
            const GameRecord& r = *records.find(key);
            kept[key] = {{"played", r.played}, {"best", r.best ? json(*r.best) : json(nullptr)}, {"recent", r.recent}};
        }
        return kept;
    };
    out["profile"] = board.profile();
    out["records"] = recordsJson(board.records());
    // Every profile's, player 2's of a game of two among them.
    json profiles = json::object();
    for (const std::string& name : board.recordBook().profiles()) profiles[name] = recordsJson(board.recordsOf(name));
    out["profiles"] = profiles;
    out["warning"] = board.recordWarning();
    return out;
}

json tourJson(const game::PracticeBoard& board) {
    const game::tour::Progress progress = board.tourProgress();
    const game::tour::Opponent* next = progress.next();
    return {{"profile", board.profile()},
            {"beaten", progress.beaten},
            {"next", next ? json(std::string(next->name)) : json(nullptr)},
            {"opponent", board.tourOpponent()},
            {"closing", board.closingShown()}};
}

}  // namespace app
