/*
 * Gathers what a running game holds into one line of JSON, and answers a separate question about
 * what a screen point hits. stateJson walks the runtime, the match controller and whichever boards
 * the scene has, and puts each part under its own key. The helpers above it turn floats, vectors,
 * references and controller fields into JSON values, and the statistics come from the sibling Json
 * headers. Objects are ordered, so keys print in the order the code adds them.
 */
#include "app/StateJson.h"

#include "app/PracticeJson.h"
#include "app/StatsJson.h"

#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

using namespace engine;
using json = nlohmann::ordered_json;

namespace {

// A Cricket match as its board shows it: each player's marks on 20 to 15 and the bull, points,
// legs and marks per round; who is up and the leg's winner.
json cricketJson(const game::CricketBoard& board) {
    const game::Cricket& c = board.cricket();
    json players = json::array();
    // Players are numbered from 1, but the array counts from 0: player 1 is players[0].
    for (int32_t p = 1; p <= 2; ++p) {
        json marks = json::object();
        for (const int32_t number : game::cricketTargets)
            marks[number == game::bullNumber ? "bull" : std::to_string(number)] = c.marks(p, number);
        // Darts and marks per round come from the board's leg statistics, while marks, points and
        // legs come from the match itself.
        const game::CricketStats& leg = board.statistics().leg(p);
        players.push_back({{"marks", marks},
                           {"points", c.points(p)},
                           {"legs", c.player(p).legs},
                           {"darts", leg.darts},
                           {"legMarks", leg.marks},
                           {"marksPerRound", leg.marksPerRound()}});
    }
    return {{"playing", board.playing()}, {"cutThroat", c.cutThroat()},
            {"current", c.current()},     {"dartNumber", c.dartNumber()},
            {"winner", c.legWinner()},    {"matchWinner", c.matchWinner()},
            {"players", players}};
}

// Floats print as their shortest decimal form (0.1, not 0.10000000149011612).
json number(float v) {
    // JSON has no way to write NaN or infinity, so both become null.
    if (!std::isfinite(v)) return nullptr;
    char buffer[32];
    // Stops at the fewest digits that read back as the same float; 9 are enough for any. 0.1f
    // passes at 6, while 16777216 gives 16777200 at 6 digits and 16777220 at 7, and passes at 8.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(v));
        if (std::strtof(buffer, nullptr) == v) break;
    }
    // Parsed as a double, so the digits chosen above are what gets printed, not those of the
    // widened float.
    return std::strtod(buffer, nullptr);
}
json vec(const Vector3& v) { return json::array({number(v.x), number(v.y), number(v.z)}); }
json quat(const Quaternion& q) { return json::array({number(q.x), number(q.y), number(q.z), number(q.w)}); }
json rectJson(const Rect& r) { return json::array({number(r.x), number(r.y), number(r.width), number(r.height)}); }

template <class T>
json nameOf(const Ref<T>& ref) {
    return ref ? json(ref->name()) : json(nullptr);
}
// Chosen over the template for a Transform, which is named by the game object it belongs to.
json nameOf(const Ref<Transform>& ref) { return ref ? json(ref->gameObject()->name()) : json(nullptr); }

// Visitor for the pointer a field's slot gives. Each pointer type the slot can hold needs an
// overload here, or std::visit does not compile.
struct FieldToJson {
    json operator()(int32_t* v) const { return *v; }
    json operator()(float* v) const { return number(*v); }
    json operator()(bool* v) const { return *v; }
    json operator()(Vector3* v) const { return vec(*v); }
    template <class T>
    json operator()(Ref<T>* v) const {
        return nameOf(*v);
    }
    template <class T>
    json operator()(Array<T>* v) const {
        // A null array prints as null, an empty one as [].
        if (v->isNull()) return nullptr;
        json out = json::array();
        for (const T& item : v->items()) {
            // Decided at compile time because nameOf takes only references; a String goes out as
            // its text.
            if constexpr (std::is_same_v<T, String>)
                out.push_back(item.isNull() ? json(nullptr) : json(item.str()));
            else
                out.push_back(nameOf(item));
        }
        return out;
    }
};

}  // namespace

std::string stateJson(Game& game) {
    Runtime& rt = game.runtime();
    game::MatchController& mc = game.controller();
    json out;
    out["frame"] = rt.frameCount();

    json fields = json::object();
    // The slot points into the live controller, so each value is the one the field has now.
    for (const FieldInfo& f : game::MatchController::serializedFields())
        fields[f.name] = std::visit(FieldToJson{}, f.slot(mc));
    out["fields"] = fields;

    json objects = json::array();
    auto addObject = [&](const Ref<GameObject>& object) {
        // A null reference adds no entry, so an object's index in the list is not fixed; find it
        // by name.
        if (!object) return;
        const Ref<Transform> t = object->transform();
        objects.push_back(
            {{"name", object->name()}, {"position", vec(t->position())}, {"rotation", quat(t->rotation())}});
    };
    for (const auto* darts : {&mc.rig().playerOneDarts, &mc.rig().playerTwoDarts})
        if (!darts->isNull())
            for (const Ref<GameObject>& dart : darts->items()) addObject(dart);
    for (std::string_view name : {game::aimMarkerName, game::dartTargetName, game::throwPointName})
        addObject(rt.scene().find(std::string(name)));
    out["objects"] = objects;

    // Taking the sounds empties the runtime's list, so two readers of the same game would each get
    // only some of them. The errors below work the same way.
    out["sounds"] = rt.audio().takePlayed();

    json gui = json::array();
    for (const DrawItem& item : rt.gui().drawList()) {
        // The kind is itself the key, as in {"button": name, "rect": [x, y, width, height]}, so a
        // reader tells entries apart by which key is there.
        json entry = {{item.kind == DrawItem::Kind::Texture ? "texture"
                       : item.kind == DrawItem::Kind::Text  ? "text"
                                                            : "button",
                       item.name},
                      {"rect", rectJson(item.rect)}};
        // A button pressed over more than its picture: the area a touch presses.
        if (item.touch.height > 0) entry["touch"] = rectJson(item.touch);
        gui.push_back(std::move(entry));
    }
    out["gui"] = gui;

    out["stats"] = statsJson(mc.statistics());
    out["checkout"] = checkoutJson(mc, game.statsBoard());
    // The hint's lines as drawn: the route and a second one nearly as good, or the set-up dart.
    out["hint"] = game.statsBoard() ? json(game.statsBoard()->hintLinesShown()) : json::array();
    // From here the keys depend on the scene: without its board a key is left out, not set to
    // null.
    if (const game::StatsBoard* board = game.statsBoard()) out["lifetime"] = lifetimeJson(*board);
    if (const game::PracticeBoard* board = game.practiceBoard()) {
        out["practice"] = practiceJson(*board);
        out["tour"] = tourJson(*board);
    }
    if (const game::CricketBoard* board = game.cricketBoard()) out["cricket"] = cricketJson(*board);

    json errors = json::array();
    for (const ErrorReport& e : rt.takeErrors())
        errors.push_back({{"type", e.type},
                          {"message", e.message},
                          {"component", e.component},
                          {"messageName", e.messageName},
                          {"count", e.count}});
    out["errors"] = errors;
    // Indent -1 keeps it all on one line. With the replace handler, bytes that are not valid UTF-8
    // become U+FFFD; the default handler would throw.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string rayJson(Game& game, double x, double y) {
    Runtime& rt = game.runtime();
    // Camera::main and Physics::Raycast are not told which game they serve, so this game's runtime
    // is made current before either is called.
    rt.makeCurrent();
    json out;
    const Ref<Camera> camera = Camera::main();
    RaycastHit hit;
    // Without a main camera no ray is cast and the answer is a plain miss. The ray reaches 100
    // units, and `hit` is read only after a hit.
    const bool met = camera && Physics::Raycast(camera->ScreenPointToRay({x, y, 0}), hit, 100);
    out["hit"] = met;
    if (met) {
        const Ref<GameObject> object = hit.collider->gameObject();
        out["name"] = object->name();
        out["tag"] = object->tag();
        out["point"] = vec(hit.point);
        // Other colliders are reported too, but without score or multiplier.
        if (const Ref<board::BoardSegment> segment = object->GetComponent<board::BoardSegment>()) {
            out["score"] = segment->score;
            out["multiplier"] = segment->multiplier;
        }
    }
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace app
