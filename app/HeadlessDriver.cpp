#include "app/HeadlessDriver.h"

#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/core/Checked.h"
#include "engine/io/SceneLoader.h"
#include "engine/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace app {

using namespace engine;
using json = nlohmann::ordered_json;

std::filesystem::path defaultScenePath() { return std::filesystem::path(DARTS_ASSETS_DIR) / "scene.json"; }

// ---- Game -------------------------------------------------------------------------------------

Game::Game(const GameOptions& options) {
    runtime_.setScreenSize(options.screenWidth, options.screenHeight);
    runtime_.random().reseed(options.seed);
    if (!options.printErrors) runtime_.setErrorStream(nullptr);
    ComponentRegistry registry = ComponentRegistry::withEngineTypes();
    game::registerGameComponents(registry);
    const std::filesystem::path scene = options.scene.empty() ? defaultScenePath() : options.scene;
    loadScene(runtime_, registry, scene, options.assetsRoot);
    const auto controllers = runtime_.scene().componentsOfType<game::MatchController>();
    if (controllers.size() != 1)
        throw LoadError(scene.string() + ": expected one MatchController in the scene, found " +
                        std::to_string(controllers.size()));
    controller_ = controllers.front();
    runtime_.start();
}

// ---- JSON output ------------------------------------------------------------------------------

namespace {

// Floats print as their shortest decimal form (0.1, not 0.10000000149011612).
json number(float v) {
    if (!std::isfinite(v)) return nullptr;
    char buffer[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(v));
        if (std::strtof(buffer, nullptr) == v) break;
    }
    return std::strtod(buffer, nullptr);
}
json vec(const Vector3& v) { return json::array({number(v.x), number(v.y), number(v.z)}); }
json quat(const Quaternion& q) { return json::array({number(q.x), number(q.y), number(q.z), number(q.w)}); }
json rectJson(const Rect& r) { return json::array({number(r.x), number(r.y), number(r.width), number(r.height)}); }

template <class T>
json nameOf(const Ref<T>& ref) {
    return ref ? json(ref->name()) : json(nullptr);
}
json nameOf(const Ref<Transform>& ref) { return ref ? json(ref->gameObject()->name()) : json(nullptr); }

struct FieldToJson {
    json operator()(int32_t* v) const { return *v; }
    json operator()(float* v) const { return number(*v); }
    json operator()(bool* v) const { return *v; }
    json operator()(Vector3* v) const { return vec(*v); }
    template <class T>
    json operator()(Ref<T>* v) const { return nameOf(*v); }
    template <class T>
    json operator()(Array<T>* v) const {
        if (v->isNull()) return nullptr;
        json out = json::array();
        for (const T& item : v->items()) {
            if constexpr (std::is_same_v<T, String>) out.push_back(item.isNull() ? json(nullptr) : json(item.str()));
            else out.push_back(nameOf(item));
        }
        return out;
    }
};

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

double parseNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const double v = text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ? NAN : std::strtod(text.c_str(), &end);
    if (!std::isfinite(v) || end != text.c_str() + text.size())
        throw ScriptError(what + " must be a number, not '" + text + "'");
    return v;
}

int parseCount(const std::string& text, const std::string& what) {
    int v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || v < 0)
        throw ScriptError(what + " must be a whole number of 0 or more, not '" + text + "'");
    return v;
}

}  // namespace

// ---- HeadlessDriver ---------------------------------------------------------------------------

HeadlessDriver::HeadlessDriver(Game& game, std::ostream& out, float frameTime)
    : game_(game), out_(out), frameTime_(frameTime) {}

void HeadlessDriver::record(std::ostream* script) {
    flushRecordedFrames();
    recording_ = script;
}

void HeadlessDriver::note(const std::string& text) { recordLine("# " + text); }

void HeadlessDriver::recordLine(const std::string& line) {
    if (!recording_ || insideTap_) return;
    flushRecordedFrames();
    *recording_ << line << '\n';
}

void HeadlessDriver::flushRecordedFrames() {
    if (recording_ && recordedFrames_ > 0) *recording_ << "frames " << recordedFrames_ << '\n';
    recordedFrames_ = 0;
}

namespace {
std::string point(const char* command, double x, double y) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %.4f %.4f", command, x, y);
    return line;
}
}  // namespace

void HeadlessDriver::frames(int count) {
    if (recording_ && !insideTap_) recordedFrames_ += count;
    for (int i = 0; i < count; ++i) {
        game_.runtime().frame(frameTime_, pending_);
        pending_.clear();
    }
}

void HeadlessDriver::press(double x, double y) {
    recordLine(point("press", x, y));
    pending_.push_back({InputEvent::Type::Press, static_cast<float>(x), static_cast<float>(y)});
}

void HeadlessDriver::release(double x, double y) {
    recordLine(point("release", x, y));
    pending_.push_back({InputEvent::Type::Release, static_cast<float>(x), static_cast<float>(y)});
}

void HeadlessDriver::tap(double x, double y) {
    recordLine(point("tap", x, y));
    const bool outer = !insideTap_;
    insideTap_ = true;
    press(x, y);
    frames(1);
    release(x, y);
    frames(1);
    if (outer) insideTap_ = false;
}

void HeadlessDriver::guiTap(double referenceX, double referenceY) {
    // Reference units: 800x600, origin top left; screen pixels: origin bottom left.
    const Runtime& rt = game_.runtime();
    const double x = referenceX * rt.screenWidth() / 800.0;
    const double y = rt.screenHeight() - referenceY * rt.screenHeight() / 600.0;
    recordLine(point("gui-tap", referenceX, referenceY));
    const bool outer = !insideTap_;
    insideTap_ = true;
    tap(x, y);
    if (outer) insideTap_ = false;
}

void HeadlessDriver::setField(const std::string& name, const std::string& value) {
    recordLine("set " + name + " " + value);
    const auto fields = game::MatchController::serializedFields();
    for (const FieldInfo& f : fields) {
        if (f.name != name) continue;
        const FieldSlot slot = f.slot(game_.controller());
        if (auto* i = std::get_if<int32_t*>(&slot)) {
            try {
                **i = parseInt(value);
            } catch (const RuntimeError&) {
                throw ScriptError("field '" + name + "' takes a 32-bit integer, not '" + value + "'");
            }
        } else if (auto* fl = std::get_if<float*>(&slot)) {
            **fl = static_cast<float>(parseNumber(value, "field '" + name + "'"));
        } else if (auto* b = std::get_if<bool*>(&slot)) {
            if (value != "true" && value != "false")
                throw ScriptError("field '" + name + "' takes true or false, not '" + value + "'");
            **b = value == "true";
        } else {
            throw ScriptError("field '" + name + "' is not a number or a boolean and cannot be set");
        }
        return;
    }
    throw ScriptError("the controller has no field '" + name + "'");
}

void HeadlessDriver::setOption(const std::string& name, const std::string& value) {
    recordLine("option " + name + " " + value);
    game::MatchOptions& options = game_.controller().options;
    auto number = [&](const char* what) {
        int v = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size())
            throw ScriptError(std::string("option ") + what + " takes a number, not '" + value + "'");
        return v;
    };
    if (name == "level") {
        const int level = number("level");
        if (!game::isLevel(level)) throw ScriptError("option level takes 1 to 5, not '" + value + "'");
        options.computerLevel = level;
    } else if (name == "legs") {
        const int legs = number("legs");
        if (!game::isLegChoice(legs)) throw ScriptError("option legs takes 1, 2, 3 or 5, not '" + value + "'");
        options.matchLegs = legs;
    } else if (name == "opponent") {
        if (value != "computer" && value != "human")
            throw ScriptError("option opponent takes computer or human, not '" + value + "'");
        options.playerTwoHuman = value == "human";
    } else if (name == "sound") {
        if (value != "on" && value != "off") throw ScriptError("option sound takes on or off, not '" + value + "'");
        options.soundOn = value == "on";
    } else {
        throw ScriptError("unknown option '" + name + "' (options: level, legs, opponent, sound)");
    }
}

std::string HeadlessDriver::state() {
    recordLine("state");
    Runtime& rt = game_.runtime();
    game::MatchController& mc = game_.controller();
    json out;
    out["frame"] = rt.frameCount();

    json fields = json::object();
    for (const FieldInfo& f : game::MatchController::serializedFields()) fields[f.name] = std::visit(FieldToJson{}, f.slot(mc));
    out["fields"] = fields;

    json objects = json::array();
    auto addObject = [&](const Ref<GameObject>& object) {
        if (!object) return;
        const Ref<Transform> t = object->transform();
        objects.push_back({{"name", object->name()}, {"position", vec(t->position())}, {"rotation", quat(t->rotation())}});
    };
    for (const auto* darts : {&mc.playerOneDarts, &mc.playerTwoDarts})
        if (!darts->isNull())
            for (const Ref<GameObject>& dart : darts->items()) addObject(dart);
    for (std::string_view name : {game::aimMarkerName, game::dartTargetName, game::throwPointName})
        addObject(rt.scene().find(std::string(name)));
    out["objects"] = objects;

    out["sounds"] = rt.audio().takePlayed();

    json gui = json::array();
    for (const DrawItem& item : rt.gui().drawList())
        gui.push_back({{item.kind == DrawItem::Kind::Texture ? "texture" : "button", item.name}, {"rect", rectJson(item.rect)}});
    out["gui"] = gui;

    json errors = json::array();
    for (const ErrorReport& e : rt.takeErrors())
        errors.push_back({{"type", e.type}, {"message", e.message}, {"component", e.component},
                          {"messageName", e.messageName}, {"count", e.count}});
    out["errors"] = errors;
    return out.dump();
}

std::string HeadlessDriver::ray(double x, double y) {
    Runtime& rt = game_.runtime();
    rt.makeCurrent();
    json out;
    const Ref<Camera> camera = Camera::main();
    RaycastHit hit;
    const bool met = camera && Physics::Raycast(camera->ScreenPointToRay({x, y, 0}), hit, 100);
    out["hit"] = met;
    if (met) {
        const Ref<GameObject> object = hit.collider->gameObject();
        out["name"] = object->name();
        out["tag"] = object->tag();
        out["point"] = vec(hit.point);
        if (const Ref<board::BoardSegment> segment = object->GetComponent<board::BoardSegment>()) {
            out["score"] = segment->score;
            out["multiplier"] = segment->multiplier;
        }
    }
    return out.dump();
}

void HeadlessDriver::runLine(const std::string& rawLine) {
    const std::string line = rawLine.substr(0, rawLine.find('#'));
    const std::vector<std::string> w = words(line);
    if (w.empty()) return;
    const std::string& command = w[0];
    auto expectArgs = [&](size_t n, const char* usage) {
        if (w.size() != n + 1) throw ScriptError("'" + command + "' takes " + usage);
    };
    if (command == "frames") {
        expectArgs(1, "one argument: frames N");
        frames(parseCount(w[1], "the frame count"));
    } else if (command == "dt") {
        expectArgs(1, "one argument: dt SECONDS");
        const double seconds = parseNumber(w[1], "the frame time");
        if (seconds < 0) throw ScriptError("the frame time may not be negative");
        setFrameTime(static_cast<float>(seconds));
    } else if (command == "press" || command == "release" || command == "tap" || command == "gui-tap" ||
               command == "ray") {
        expectArgs(2, "two arguments: X Y");
        const double x = parseNumber(w[1], "X"), y = parseNumber(w[2], "Y");
        if (command == "press") press(x, y);
        else if (command == "release") release(x, y);
        else if (command == "tap") tap(x, y);
        else if (command == "gui-tap") guiTap(x, y);
        else out_ << ray(x, y) << '\n';
    } else if (command == "set") {
        expectArgs(2, "two arguments: set FIELD VALUE");
        setField(w[1], w[2]);
    } else if (command == "option") {
        expectArgs(2, "two arguments: option NAME VALUE");
        setOption(w[1], w[2]);
    } else if (command == "state") {
        expectArgs(0, "no arguments");
        out_ << state() << '\n';
    } else {
        throw ScriptError("unknown command '" + command +
                          "' (commands: frames, dt, press, release, tap, gui-tap, set, option, state, ray)");
    }
}

void HeadlessDriver::runScript(std::istream& in, const std::string& scriptName) {
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        try {
            runLine(line);
        } catch (const ScriptError& e) {
            throw ScriptError(scriptName + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    out_.flush();
}

// ---- Command line -----------------------------------------------------------------------------

bool takeGameOption(const std::vector<std::string>& args, size_t& at, GameOptions& options) {
    const std::string& option = args[at];
    if (option != "--scene" && option != "--screen" && option != "--seed") return false;
    if (at + 1 >= args.size()) throw ScriptError("option " + option + " needs a value");
    const std::string& value = args[++at];
    if (option == "--scene") {
        options.scene = value;
    } else if (option == "--screen") {
        const size_t x = value.find('x');
        if (x == std::string::npos) throw ScriptError("--screen takes WIDTHxHEIGHT, not '" + value + "'");
        options.screenWidth = parseCount(value.substr(0, x), "the screen width");
        options.screenHeight = parseCount(value.substr(x + 1), "the screen height");
        if (options.screenWidth < 1 || options.screenHeight < 1 || options.screenWidth > 16384 ||
            options.screenHeight > 16384)
            throw ScriptError("--screen sizes must be from 1 to 16384 pixels, not '" + value + "'");
    } else if (option == "--seed") {
        uint64_t seed = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size())
            throw ScriptError("--seed takes a whole number, not '" + value + "'");
        options.seed = seed;
    }
    return true;
}

namespace {
constexpr const char* usage =
    "usage: darts --headless [--scene FILE] [--screen WxH] [--seed N] [--dt SECONDS] [SCRIPT]\n"
    "  SCRIPT omitted or '-': commands are read from standard input\n";
}

int runHeadless(const std::vector<std::string>& args, std::istream& stdinStream, std::ostream& out, std::ostream& err) {
    GameOptions options;
    float frameTime = 1.0f / 60;
    std::string script = "-";
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw ScriptError("option " + a + " needs a value");
                return args[++i];
            };
            if (a == "--headless") continue;
            if (takeGameOption(args, i, options)) continue;
            if (a == "--dt") {
                const double dt = parseNumber(value(), "--dt");
                if (dt < 0) throw ScriptError("--dt may not be negative");
                frameTime = static_cast<float>(dt);
            } else if (a.size() > 1 && a[0] == '-' && a != "-") {
                throw ScriptError("unknown option '" + a + "'");
            } else {
                script = a;
            }
        }
    } catch (const ScriptError& e) {
        err << "darts: " << e.what() << '\n' << usage;
        return 2;
    }

    std::ifstream file;
    if (script != "-") {
        file.open(script);
        if (!file) {
            err << "darts: cannot open the script '" << script << "'\n";
            return 2;
        }
    }
    std::istream& in = script == "-" ? stdinStream : file;

    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(options);
    } catch (const LoadError& e) {
        err << "darts: the scene cannot be loaded: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "darts: the scene cannot be loaded: " << e.what() << '\n';
        return 1;
    }
    HeadlessDriver driver(*game, out, frameTime);
    try {
        driver.runScript(in, script == "-" ? "<stdin>" : script);
    } catch (const ScriptError& e) {
        out.flush();
        err << "darts: " << e.what() << '\n';
        return 2;
    }
    return 0;
}

}  // namespace app
