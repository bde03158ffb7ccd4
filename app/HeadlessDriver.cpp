/*
 * Plays the game without a window, from a script or from direct calls, and can write what it does
 * as a script that plays again. A script line goes from readLine through runLine to an entry of
 * the command table, whose function checks the arguments and calls a driver method. Input is only
 * queued by press and release, and it is frames that moves the game on and delivers it. The tap
 * methods build on one another and share a flag so that just the outermost is recorded. Bad input
 * is raised as ScriptError, to which runScript adds the script's name and line number.
 */
#include "app/HeadlessDriver.h"

#include "app/OnlineSession.h"
#include "app/StateJson.h"
#include "app/UserRecordStore.h"
#include "engine/core/Checked.h"
#include "engine/core/Text.h"
#include "engine/io/Assets.h"
#include "game/Layout.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace app {

using namespace engine;

namespace {

// Runs of white space count as one separator, and a blank line gives an empty list, which runLine
// takes as nothing to do.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A script's text quoted in its error messages: control bytes escaped, long text cut.
std::string shown(const std::string& text) { return "'" + printable(text, 40) + "'"; }

// A decimal number (digits, an optional fraction and exponent, an optional sign) from `low` to
// `high`. Hexadecimal, "inf" and "nan" are not numbers here, and a value past the range is
// refused rather than rounded to infinity on its way into a float.
double parseNumber(const std::string& text, const std::string& what, double low, double high) {
    // Only these characters, so that strtod sees no hexadecimal, "inf", "nan" or white space.
    const bool decimal = !text.empty() && text.find_first_not_of("0123456789.eE+-") == std::string::npos;
    // Texts such as "1e" or "1-2" pass the character test, but strtod stops early in them, so
    // `end` falls short of the text's end and they are refused. `end` stays null when strtod is
    // not called, which is why `decimal` is tested first.
    char* end = nullptr;
    const double v = decimal ? std::strtod(text.c_str(), &end) : 0;
    if (!decimal || end != text.c_str() + text.size())
        throw ScriptError(what + " must be a decimal number, not " + shown(text));
    // "1e999" comes back from strtod as infinity and is caught here, with the allowed range in the
    // message.
    if (!std::isfinite(v) || v < low || v > high) {
        char range[64];
        std::snprintf(range, sizeof range, "from %.15g to %.15g", low, high);
        throw ScriptError(what + " must be " + range + ", not " + shown(text));
    }
    return v;
}

// The range is not the screen's: negative points and points beyond the edges are accepted, so a
// script can touch outside the picture.
double parsePoint(const std::string& text, const std::string& what) {
    return parseNumber(text, what, -maxPointPixels, maxPointPixels);
}

// The whole text must be used up, so "5x", "+5" and an empty text are refused, as is a number too
// large for an int. Zero passes; a caller that counts from 1 checks for it.
int parseCount(const std::string& text, const std::string& what, int high) {
    int v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || v < 0 || v > high)
        throw ScriptError(what + " must be a whole number from 0 to " + std::to_string(high) + ", not " + shown(text));
    return v;
}

}  // namespace

// ---- HeadlessDriver ---------------------------------------------------------------------------

HeadlessDriver::HeadlessDriver(Game& game, std::ostream& out, float frameTime)
    : game_(game), out_(out), backend_(game.runtime().screenWidth(), game.runtime().screenHeight(), frameTime) {}

HeadlessDriver::~HeadlessDriver() = default;

// Frames counted so far belong to the old stream, so they are written before the switch. A null
// `script` ends the recording. The stream is kept by pointer and has to outlive its use here.
void HeadlessDriver::record(std::ostream* script) {
    flushRecordedFrames();
    recording_ = script;
}

// runLine drops everything from '#' on, so a note has no effect when the recording is played.
void HeadlessDriver::note(const std::string& text) { recordLine("# " + text); }

// Waiting frames are written first, to keep the order of events: three calls of frames(1) and then
// a press give "frames 3" and, below it, the press line.
void HeadlessDriver::recordLine(const std::string& line) {
    if (!recording_ || insideTap_) return;
    flushRecordedFrames();
    *recording_ << line << '\n';
}

// Consecutive frames are gathered into one line rather than one line each. The count is cleared
// even when nothing is being recorded, so that it cannot leak into a later recording.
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

// Runs frames as fast as the machine can, except while a gauge is moving in an active online
// match: those are held to real time, one per frame time.
void HeadlessDriver::frames(int count) {
    if (recording_ && !insideTap_) recordedFrames_ += count;
    for (int i = 0; i < count; ++i) {
        // Read anew for each frame, since the frame before may have started or stopped a gauge.
        const game::GameState state = game_.controller().state();
        if (online_ && online_->active() &&
            (state == game::GameState::HorizontalGauge || state == game::GameState::VerticalGauge)) {
            const auto now = std::chrono::steady_clock::now();
            if (pacedUntil_ > now) std::this_thread::sleep_until(pacedUntil_);
            // Counting from the later of the two keeps a steady beat without catching up in a
            // burst. With a frame time of 16.7 ms and a deadline at 100, arriving at 90 sleeps
            // until 100 and sets 116.7; arriving at 130 runs at once and sets 146.7.
            pacedUntil_ = std::max(now, pacedUntil_) + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(backend_.frameTime()));
        } else {
            // Back to the clock's epoch, so the first frame of the next gauge does not wait for an
            // old deadline.
            pacedUntil_ = {};
        }
        // The online session gets a turn on both sides of each frame. The frame itself is given an
        // empty draw function, as there is no picture to make.
        if (online_) online_->beforeFrame();
        engine::platform::runFrame(backend_, game_.runtime(), {});
        if (online_) online_->afterFrame();
    }
}

// Nothing happens in the game until a frame is run. The point is recorded as given, before it is
// narrowed to float for the event.
void HeadlessDriver::press(double x, double y) {
    recordLine(point("press", x, y));
    backend_.queue({InputEvent::Type::Press, static_cast<float>(x), static_cast<float>(y)});
}

void HeadlessDriver::release(double x, double y) {
    recordLine(point("release", x, y));
    backend_.queue({InputEvent::Type::Release, static_cast<float>(x), static_cast<float>(y)});
}

// The frame between press and release makes the touch last one frame, and the one after the
// release delivers it. The recording gets the single "tap" line, because the flag silences the
// press, the frames and the release inside.
void HeadlessDriver::tap(double x, double y) {
    recordLine(point("tap", x, y));
    // Only the call that raised the flag lowers it. A tap made by guiTap or tapButton must leave
    // it up for the method around it.
    const bool outer = !insideTap_;
    insideTap_ = true;
    press(x, y);
    frames(1);
    release(x, y);
    frames(1);
    if (outer) insideTap_ = false;
}

// The point is recorded in reference units, not in the pixels it is turned into, so that the
// replayed tap meets the same place of the layout on a screen of another size.
void HeadlessDriver::guiTap(double referenceX, double referenceY) {
    const Runtime& rt = game_.runtime();
    const engine::Vector3 screen =
        game::layout::referenceToScreen(referenceX, referenceY, rt.screenWidth(), rt.screenHeight());
    const double x = screen.x, y = screen.y;
    recordLine(point("gui-tap", referenceX, referenceY));
    const bool outer = !insideTap_;
    insideTap_ = true;
    tap(x, y);
    if (outer) insideTap_ = false;
}

namespace {
// The buttons of the last repaint, in the order drawn.
std::vector<const DrawItem*> buttonsDrawn(Runtime& rt) {
    // The pointers lead into the GUI's own draw list, so they hold only until it is repainted.
    // Take what is needed from them before running a frame.
    std::vector<const DrawItem*> buttons;
    for (const DrawItem& item : rt.gui().drawList())
        if (item.kind == DrawItem::Kind::Button) buttons.push_back(&item);
    return buttons;
}
}  // namespace

// A name drawn several times appears several times; its place among its namesakes is the N that
// tapButton takes in NAME:N.
std::vector<std::string> HeadlessDriver::buttonsShown() const {
    std::vector<std::string> names;
    for (const DrawItem* item : buttonsDrawn(game_.runtime())) names.push_back(item->name);
    return names;
}

// Finds the button in the last repaint, so at least one frame must have run. All the checks come
// before the tap and its recording, so a refused name leaves both the game and the recording as
// they were.
void HeadlessDriver::tapButton(const std::string& name) {
    // NAME, or NAME:N for the N-th of several buttons of one name.
    std::string base = name;
    // Zero stands for "no number given", which is why a written ":0" is refused below.
    size_t which = 0;
    // The split is at the last colon, and what follows it must be a number: "PracticeItem:3" gives
    // the base "PracticeItem" and 3.
    if (const size_t colon = name.rfind(':'); colon != std::string::npos) {
        base = name.substr(0, colon);
        which = size_t(parseCount(name.substr(colon + 1), "the number after " + shown(base + ":"), 1000));
        if (which == 0) throw ScriptError("the buttons of one name count from 1, not " + shown(name));
    }
    std::vector<const DrawItem*> named;
    std::string onScreen;
    for (const DrawItem* item : buttonsDrawn(game_.runtime())) {
        if (item->name == base) named.push_back(item);
        // Lists each name once for the error message. The space before and the comma after make
        // the search match whole names, so "Play" is not taken as present because "Play501" is.
        if (onScreen.find(" " + item->name + ",") == std::string::npos) onScreen += " " + item->name + ",";
    }
    if (named.empty())
        throw ScriptError("no button " + shown(base) + " on the screen (" +
                          (game_.runtime().frameCount() == 0
                               ? std::string("no frame has been drawn yet: `frames 1` first")
                           : onScreen.empty() ? std::string("it shows no buttons")
                                              : "buttons:" + printable(onScreen.substr(0, onScreen.size() - 1), 160)) +
                          ")");
    // A bare name that fits several buttons is refused instead of tapping the first, and the
    // message gives the numbers to choose from.
    if (which == 0 && named.size() > 1)
        throw ScriptError(std::to_string(named.size()) + " buttons named " + shown(base) +
                          " on the screen: " + printable(base, 40) + ":1 to " + printable(base, 40) + ":" +
                          std::to_string(named.size()) + " says which");
    if (which > named.size())
        throw ScriptError(shown(name) + ": the screen has " +
                          (named.size() == 1 ? std::string("one button") : std::to_string(named.size()) + " buttons") +
                          " named " + shown(base));
    // The middle of the button where it lies on the screen (pixels, origin top left), as a
    // screen point (origin bottom left).
    const Rect& r = named[which == 0 ? 0 : which - 1]->screenRect;
    // On a screen 600 high, a button at y 100 with height 40 has its middle 120 below the top,
    // which is 480 above the bottom.
    const double x = double(r.x) + double(r.width) / 2;
    const double y = double(game_.runtime().screenHeight()) - (double(r.y) + double(r.height) / 2);
    // Recorded by name, so the replay finds the button wherever it is drawn then.
    recordLine("tap-button " + name);
    const bool outer = !insideTap_;
    insideTap_ = true;
    tap(x, y);
    if (outer) insideTap_ = false;
}

// Writes straight into the controller's memory: the field's description yields a slot, a pointer
// whose type tells how the text is to be read. Fields that are not an integer, a float or a
// boolean are refused.
void HeadlessDriver::setField(const std::string& name, const std::string& value) {
    recordLine("set " + name + " " + value);
    const auto fields = game::MatchController::serializedFields();
    for (const FieldInfo& f : fields) {
        if (f.name != name) continue;
        const FieldSlot slot = f.slot(game_.controller());
        if (auto* i = std::get_if<int32_t*>(&slot)) {
            int32_t v = 0;
            // The parser's own error is turned into a ScriptError, the only kind that runScript
            // gives a line number and runHeadless reports as a script's mistake.
            try {
                v = parseInt(value);
            } catch (const RuntimeError&) {
                throw ScriptError("field '" + name + "' takes a 32-bit integer, not " + shown(value));
            }
            // A field with limits (legs to win) takes only what the game can draw and count.
            if (f.limited && !f.allows(v))
                throw ScriptError("field '" + name + "' takes a whole number " + (f.lowExcluded ? "above " : "from ") +
                                  std::to_string(static_cast<int64_t>(f.low)) + " to " +
                                  std::to_string(static_cast<int64_t>(f.high)) + ", not " + shown(value));
            **i = v;
        } else if (auto* fl = std::get_if<float*>(&slot)) {
            **fl = static_cast<float>(parseNumber(value, "field '" + name + "'", -maxFieldValue, maxFieldValue));
        } else if (auto* b = std::get_if<bool*>(&slot)) {
            // Just these two words are taken; without the check "1" or "True" would quietly count
            // as false.
            if (value != "true" && value != "false")
                throw ScriptError("field '" + name + "' takes true or false, not " + shown(value));
            **b = value == "true";
        } else {
            throw ScriptError("field '" + name + "' is not a number or a boolean and cannot be set");
        }
        return;
    }
    throw ScriptError("the controller has no field " + shown(name));
}

// Each branch checks its value before changing the copy, so a refused value leaves the
// controller's options alone. Settings of practice games live on the practice board and are passed
// on to setPracticeOption.
void HeadlessDriver::setOption(const std::string& name, const std::string& value) {
    recordLine("option " + name + " " + value);
    // The options are changed on a copy and handed back whole, before anything reads them.
    game::MatchController& mc = game_.controller();
    game::MatchOptions options = mc.options();
    // Hands back the copy as it stands at the time of the call, and passes the borrowed state
    // through unchanged.
    const auto keep = [&] { mc.setOptions(options, mc.optionsBorrowed()); };
    auto number = [&](const char* what) {
        // Checks only that the whole text is a number; which numbers are allowed is for each
        // option to say.
        int v = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size())
            throw ScriptError(std::string("option ") + what + " takes a number, not " + shown(value));
        return v;
    };
    if (name == "level") {
        const int level = number("level");
        if (!game::isLevel(level)) throw ScriptError("option level takes 1 to 9, not " + shown(value));
        options.computerLevel = level;
    } else if (name == "legs") {
        const int legs = number("legs");
        // The choices have a gap: 4 is refused although 3 and 5 are taken.
        if (!game::isLegChoice(legs)) throw ScriptError("option legs takes 1, 2, 3 or 5, not " + shown(value));
        options.matchLegs = legs;
    } else if (name == "opponent") {
        if (value != "computer" && value != "human")
            throw ScriptError("option opponent takes computer or human, not " + shown(value));
        options.playerTwoHuman = value == "human";
    } else if (name == "sound") {
        if (value != "on" && value != "off") throw ScriptError("option sound takes on or off, not " + shown(value));
        options.soundOn = value == "on";
    } else if (name == "hints") {
        if (value != "on" && value != "off") throw ScriptError("option hints takes on or off, not " + shown(value));
        options.hintsOn = value == "on";
    } else if (name == "profile" || name == "profile2") {
        if (!game::isProfileName(value))
            throw ScriptError("option " + name + " takes a name of 1 to " + std::to_string(game::longestProfileName) +
                              " printable characters, not " + shown(value));
        (name == "profile" ? options.playerOneProfile : options.playerTwoProfile) = value;
        // The new name must reach the controller before the practice board reads its records
        // again, so this cannot wait for the call at the end.
        keep();
        // The practice records and the tour's progress of that profile, as the menu would show them.
        if (game::PracticeBoard* board = game_.practiceBoard()) board->readRecordsNow();
    } else if (name == "game" && (value == "cricket" || value == "cut-throat")) {
        // The two Cricket games belong to a board of their own, so they are picked out before the
        // branch below, which hands `game` to the practice board.
        game::CricketBoard* board = game_.cricketBoard();
        if (!board) throw ScriptError("option game " + value + ": the scene has no Cricket board");
        // A game can be started only while the start screen is up; a script in the middle of a
        // match has to leave it first.
        if (game_.controller().state() != game::GameState::Selecting)
            throw ScriptError("option game starts a game from the start screen only");
        options.cricket = true;
        keep();
        board->startCricket(value == "cut-throat");
    } else if (name == "game" || name == "players" || name == "target" || name == "skips" || name == "bull-round") {
        setPracticeOption(name, value);
    } else {
        throw ScriptError(
            "unknown option " + shown(name) +
            " (options: level, legs, opponent, sound, hints, game, players, target, skips, bull-round, profile, "
            "profile2)");
    }
    keep();
}

// The other options change the board for a later game, while `game` starts one at once. A script
// therefore gives `option players 2` before `option game`, as the number of players is read at the
// start.
void HeadlessDriver::setPracticeOption(const std::string& name, const std::string& value) {
    game::PracticeBoard* board = game_.practiceBoard();
    if (!board) throw ScriptError("option " + name + ": the scene has no practice board");
    if (name == "players") {
        if (value != "1" && value != "2") throw ScriptError("option players takes 1 or 2, not " + shown(value));
        board->practicePlayers = value == "1" ? 1 : 2;
    } else if (name == "target") {
        const auto area = game::practice::parseArea(value);
        if (!area)
            throw ScriptError("option target takes an area of the board (T20, D16, S5, BULL), not " + shown(value));
        // The menu's own areas by their place in its list; any other area directly.
        board->hundredDartsArea = -1;
        for (size_t i = 0; i < std::size(game::hundredDartsAreas); ++i)
            if (game::practice::parseArea(game::hundredDartsAreas[i]) == area) board->hundredDartsArea = int32_t(i);
        board->useHundredDartsArea(*area);
    } else if (name == "skips" || name == "bull-round") {
        if (value != "on" && value != "off")
            throw ScriptError("option " + name + " takes on or off, not " + shown(value));
        (name == "skips" ? board->clockSkips : board->twentySevenBull) = value == "on";
    } else {
        const auto kind = game::practice::parseGameId(value);
        if (!kind)
            throw ScriptError(
                "option game takes cricket, cut-throat, round-the-clock, doubles, twenty-seven, checkout-121 or "
                "hundred-darts, not " +
                shown(value));
        // The same rule as for Cricket: no practice game is started over one that is running.
        if (game_.controller().state() != game::GameState::Selecting)
            throw ScriptError("option game starts a practice game from the start screen only");
        board->startPractice(board->setupOf(*kind), board->practicePlayers);
    }
}

// Recorded like any other command because it is not a mere look: the sounds and errors it lists
// are those since the last `state`, so leaving one out would change what the next prints.
std::string HeadlessDriver::state() {
    recordLine("state");
    std::string line = stateJson(game_);
    if (online_ && !line.empty() && line.back() == '}') {
        // The online part is spliced into the finished object by reopening it: {"frame":3} loses
        // its brace and becomes {"frame":3,"online":...}.
        line.pop_back();
        line += ",\"online\":" + onlineStatusJson(online_->status()) + "}";
    }
    return line;
}

// Returned by reference so that a program able to play online can assign its maker here. While it
// is empty, the online commands are refused. The static inside the function exists from the first
// call on, whatever the order in which other globals are set up.
std::function<std::unique_ptr<OnlineTransport>()>& driverOnlineTransport() {
    static std::function<std::unique_ptr<OnlineTransport>()> maker;
    return maker;
}

namespace {
// The steady clock does not jump when the system's time is changed. Its starting point means
// nothing, so only differences between two calls are of use.
double realSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Starts a fresh session on the same controller, with a transport of its own from the program's
// maker. Its status is then followed through onlineWait or `state`.
void HeadlessDriver::onlineHost(const std::string& url, int startCount, int legs) {
    if (!driverOnlineTransport()) throw ScriptError("this program cannot play online");
    // The old session is destroyed first. The assignment alone would build the new one while the
    // old still held the same controller.
    online_.reset();
    online_ = std::make_unique<OnlineSession>(game_.controller(), driverOnlineTransport()(), realSeconds,
                                              game_.cricketBoard());
    online_->host(url, startCount, legs);
}

// Both checks come before the old session is dropped, so a refused command leaves a running match
// in place.
void HeadlessDriver::onlineHostCricket(const std::string& url, bool cutThroat, int legs) {
    if (!driverOnlineTransport()) throw ScriptError("this program cannot play online");
    if (!game_.cricketBoard()) throw ScriptError("online-host cricket: the scene has no Cricket board");
    online_.reset();
    online_ = std::make_unique<OnlineSession>(game_.controller(), driverOnlineTransport()(), realSeconds,
                                              game_.cricketBoard());
    online_->hostCricket(url, cutThroat, legs);
}

// Only the code is given: unlike the host's commands, this one has no say in the game's kind or
// its legs.
void HeadlessDriver::onlineJoin(const std::string& url, const std::string& code) {
    if (!driverOnlineTransport()) throw ScriptError("this program cannot play online");
    online_.reset();
    online_ = std::make_unique<OnlineSession>(game_.controller(), driverOnlineTransport()(), realSeconds,
                                              game_.cricketBoard());
    online_->join(url, code);
}

// Runs frames until the session's status fits `what`. The condition is tested before the clock, so
// something already reached succeeds even with 0 seconds.
void HeadlessDriver::onlineWait(const std::string& what, double seconds) {
    if (!online_) throw ScriptError("online-wait needs a match: online-host or online-join first");
    const game::MatchController& mc = game_.controller();
    // Stays -1 for the words. A text of digits alone is a number of darts, e.g. "6".
    int darts = -1;
    if (!what.empty() && what.find_first_not_of("0123456789") == std::string::npos)
        darts = parseCount(what, "the darts to wait for", 100000);
    else if (what != "seated" && what != "playing" && what != "turn" && what != "over" && what != "failed")
        throw ScriptError("online-wait takes seated, playing, turn, over, failed or a number of darts, not " +
                          shown(what));
    // The order of the tests matters. Waiting for `failed` is answered first; for any other wait a
    // failed match raises an error with the session's message at once, instead of running on until
    // the time is up.
    auto reached = [&] {
        const OnlineStatus& s = online_->status();
        using Phase = OnlineStatus::Phase;
        if (what == "failed") return s.phase == Phase::Failed;
        if (s.phase == Phase::Failed) throw ScriptError("online: " + s.message);
        if (what == "seated") return !s.code.empty();
        // A match that is already over counts as having been played, so a wait that comes late
        // does not hang.
        if (what == "playing") return s.phase == Phase::Playing || s.phase == Phase::Over;
        // A session that is idle again and has no code left is also taken as over.
        if (what == "over") return s.phase == Phase::Over || (s.phase == Phase::Idle && s.code.empty());
        // It is not enough that this player is up: the controller must also be aiming, so that the
        // script's next tap can start the throw.
        if (what == "turn")
            return s.phase == Phase::Playing && mc.state() == game::GameState::Aiming &&
                   mc.standing().currentPlayer == s.you;
        // The count alone could be ahead of the picture. With 3 darts asked for and 3 counted, the
        // wait goes on while the last is in flight or falling, a verdict is awaited or the session
        // is busy.
        return s.darts >= darts && mc.state() != game::GameState::Flight && mc.state() != game::GameState::Falling &&
               !mc.awaitingVerdict() && !online_->busy();
    };
    const double end = realSeconds() + seconds;
    while (!reached()) {
        if (realSeconds() > end)
            throw ScriptError("online-wait " + what + ": not reached in " + shown(std::to_string(seconds)) +
                              " seconds (" + phaseName(online_->status().phase) + ")");
        // The frames keep the session working, and the short sleep leaves the other side time to
        // answer without keeping a processor fully busy.
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Unlike `state`, this leaves no line in a recording.
std::string HeadlessDriver::ray(double x, double y) { return rayJson(game_, x, y); }

// ---- The script language ----------------------------------------------------------------------

const std::vector<DriverCommand>& driverCommands() {
    using Values = std::vector<std::string>;
    // The single list behind both runLine and driverCommandTable. The number of argument names is
    // the number runLine insists on, so the functions can index their values unchecked; change the
    // two together. A help text ends up in a Markdown table cell, so it must not contain a
    // vertical bar.
    static const std::vector<DriverCommand> commands = {
        {"frames",
         {"N"},
         "run N frames (0 to 1000000)",
         [](HeadlessDriver& d, const Values& v) {
             d.frames(parseCount(v[0], "the frame count", maxFramesPerCommand));
         }},
        {"dt",
         {"S"},
         "the frame time, in seconds (0 to 1), for the frames that follow",
         [](HeadlessDriver& d, const Values& v) {
             // The number is checked against its range as a double and only then narrowed to
             // float.
             d.setFrameTime(static_cast<float>(parseNumber(v[0], "the frame time", 0, maxFrameTime)));
         }},
        {"press",
         {"X", "Y"},
         "a touch begins at screen point (X, Y), pixels with the origin at the bottom left (decimal numbers from "
         "-1000000 to 1000000), delivered in the next frame",
         [](HeadlessDriver& d, const Values& v) { d.press(parsePoint(v[0], "X"), parsePoint(v[1], "Y")); }},
        {"release",
         {"X", "Y"},
         "a touch ends at screen point (X, Y), delivered in the next frame",
         [](HeadlessDriver& d, const Values& v) { d.release(parsePoint(v[0], "X"), parsePoint(v[1], "Y")); }},
        {"tap",
         {"X", "Y"},
         "press, one frame, release, one frame",
         [](HeadlessDriver& d, const Values& v) { d.tap(parsePoint(v[0], "X"), parsePoint(v[1], "Y")); }},
        {"gui-tap",
         {"X", "Y"},
         "a tap at (X, Y) in the 800x600 units the screens are laid out in (origin top left); a button is best "
         "tapped by its name, with `tap-button`",
         [](HeadlessDriver& d, const Values& v) { d.guiTap(parsePoint(v[0], "X"), parsePoint(v[1], "Y")); }},
        {"tap-button",
         {"NAME"},
         "a tap in the middle of the button named NAME on the screen, as `state` lists it under `gui`, e.g. "
         "`tap-button Play501`; `NAME:N` is the N-th of several buttons of that name (`tap-button "
         "PracticeItem:3`)",
         [](HeadlessDriver& d, const Values& v) { d.tapButton(v[0]); }},
        {"set",
         {"FIELD", "VALUE"},
         "write an integer (32-bit; `matchLegs`, the legs to win, 1 to 5), float (-1000000 to 1000000) or boolean "
         "field of the match controller, e.g. `set computerDelay 0`",
         [](HeadlessDriver& d, const Values& v) { d.setField(v[0], v[1]); }},
        {"option",
         {"NAME", "VALUE"},
         "set a match option as the start screen does: `level` 1-9, `legs` 1, 2, 3 or 5 (legs to win the "
         "match), `opponent` computer or human, `sound` on or off, `hints` (checkout hints) on or off; "
         "`players` 1 or 2, `target` AREA (the hundred darts' area), `skips` on or off (round the clock's "
         "skipping on doubles and trebles) and `bull-round` on or off (twenty-seven's last round) for a "
         "practice game, `game` NAME "
         "(cricket, cut-throat, round-the-clock, doubles, twenty-seven, checkout-121, hundred-darts) to start one from "
         "the start "
         "screen, `profile` NAME and `profile2` NAME: the names (the rest of the line, up to 16 characters) "
         "player 1's and player 2's lifetime statistics, practice records and tour progress are kept under",
         [](HeadlessDriver& d, const Values& v) { d.setOption(v[0], v[1]); }},
        {"state",
         {},
         "print one JSON line: `frame`, every controller field, the darts and markers (`objects`), the sounds "
         "played and runtime errors since the last `state`, the screen's last repaint (`gui`: each image, button and "
         "line of text with its rectangle in 800x600 units, a button by its name), both players' "
         "leg and match statistics (`stats`), the checkout hint shown (`checkout`), the lifetime statistics "
         "(`lifetime`: the Stats panel's profile and game, and every profile's under `profiles`) and the practice "
         "game and the tour (`practice`, `tour`)",
         [](HeadlessDriver& d, const Values&) { d.out() << d.state() << '\n'; }},
        {"ray",
         {"X", "Y"},
         "print what the ray through screen point (X, Y) meets: `hit`, `name`, `tag`, `point`, and "
         "`score`/`multiplier` on a scoring area",
         [](HeadlessDriver& d, const Values& v) {
             d.out() << d.ray(parsePoint(v[0], "X"), parsePoint(v[1], "Y")) << '\n';
         }},
        {"online-host",
         {"URL", "START", "LEGS"},
         "make a match against a friend on the match server at URL (`ws://HOST:PORT/match`), of x01 from START "
         "301 or 501, or of `cricket` or `cut-throat`, first to LEGS (1, 2, 3 or 5); `state` then has `online` with "
         "its `code`",
         [](HeadlessDriver& d, const Values& v) {
             const int legs = parseCount(v[2], "the legs", 5);
             // The range check alone lets 0 and 4 through, so the choices are checked as well.
             if (!game::isLegChoice(legs)) throw ScriptError("the legs are 1, 2, 3 or 5, not " + shown(v[2]));
             // The two names have to be tried before the start is read as a number, which would
             // refuse them.
             if (v[1] == "cricket" || v[1] == "cut-throat") {
                 d.onlineHostCricket(v[0], v[1] == "cut-throat", legs);
                 return;
             }
             const int start = parseCount(v[1], "the start", 501);
             // Any count up to 501 has passed so far; of these only the two starts of a match are
             // kept.
             if (start != 301 && start != 501)
                 throw ScriptError("a match is of cricket, cut-throat or x01 from 301 or 501, not " + shown(v[1]));
             d.onlineHost(v[0], start, legs);
         }},
        {"online-join",
         {"URL", "CODE"},
         "join the friend's match with that code on the match server at URL",
         [](HeadlessDriver& d, const Values& v) { d.onlineJoin(v[0], v[1]); }},
        {"online-wait",
         {"WHAT", "SECONDS"},
         "run frames until the online match reaches WHAT (`seated`, `playing`, `turn`: this player is up, "
         "`over`, `failed`, or a number N: the match's first N darts have landed here), at most SECONDS (0 to "
         "600) of real time",
         [](HeadlessDriver& d, const Values& v) { d.onlineWait(v[0], parseNumber(v[1], "the seconds", 0, 600)); }},
        {"online-claim",
         {},
         "claim the online match when the friend has been away too long",
         [](HeadlessDriver& d, const Values&) {
             if (!d.online()) throw ScriptError("online-claim needs a match: online-host or online-join first");
             d.online()->claim();
         }},
    };
    return commands;
}

namespace {

// Joins the name and its arguments, e.g. "press X Y", for the error messages and the table alike.
std::string usageOf(const DriverCommand& command) {
    std::string text = command.name;
    for (const char* argument : command.arguments) text += std::string(" ") + argument;
    return text;
}

}  // namespace

// Built from the list that runs the commands, so a new command appears here by itself.
std::string driverCommandTable() {
    std::string table = "| command | what it does |\n|---|---|\n";
    for (const DriverCommand& command : driverCommands())
        table += "| `" + usageOf(command) + "` | " + command.help + " |\n";
    return table;
}

// Runs one line: cuts the comment, splits the words, finds the command by its exact name and
// checks the number of arguments. A '#' starts a comment wherever it stands, even inside an
// argument.
void HeadlessDriver::runLine(const std::string& rawLine) {
    const std::string line = rawLine.substr(0, rawLine.find('#'));
    std::vector<std::string> w = words(line);
    if (w.empty()) return;
    // A player's name may have spaces in it: it is the rest of the line.
    if (w.size() > 3 && w[0] == "option" && (w[1] == "profile" || w[1] == "profile2")) {
        // "option profile Ann Lee" arrives as four words and leaves as three, the last being "Ann
        // Lee". Several spaces in a row become one. Without the joining, the argument count below
        // would refuse the name.
        for (size_t i = 3; i < w.size(); ++i) w[2] += " " + w[i];
        w.resize(3);
    }
    const std::vector<DriverCommand>& commands = driverCommands();
    for (const DriverCommand& command : commands) {
        if (w[0] != command.name) continue;
        // The list of words still has the command's name in front, hence the one more.
        if (w.size() != command.arguments.size() + 1) {
            const size_t n = command.arguments.size();
            const std::string count = n == 0   ? "no arguments"
                                      : n == 1 ? "one argument"
                                               : std::to_string(n) + " arguments";
            throw ScriptError(shown(w[0]) + " takes " + count + ": " + usageOf(command));
        }
        // With the name gone, v[0] is the first argument, as the table's functions expect.
        w.erase(w.begin());
        command.run(*this, w);
        return;
    }
    std::string names;
    for (const DriverCommand& command : commands) names += (names.empty() ? "" : ", ") + std::string(command.name);
    throw ScriptError("unknown command " + shown(w[0]) + " (commands: " + names + ")");
}

namespace {

// The next line of a script, without its end; false at the end of the script. A script may
// hold at most `budget` bytes in all, so an endless stream (a device, a pipe that never stops)
// ends in an error rather than in running out of memory.
bool readLine(std::istream& in, std::string& line, size_t& budget, const std::string& scriptName) {
    line.clear();
    // Reads from the buffer directly, byte by byte, so that the budget is checked before a long
    // line can grow. The stream does not notice the end by itself this way, so the flag is set by
    // hand.
    std::streambuf* buffer = in.rdbuf();
    for (int c = buffer->sbumpc();; c = buffer->sbumpc()) {
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            // A last line without a line feed is still delivered; the call after it finds nothing
            // and answers false.
            return !line.empty();
        }
        // Line feeds count too, and the budget carries over from line to line. A script of exactly
        // the limit passes, and the byte after it raises the error.
        if (budget-- == 0)
            throw ScriptError(scriptName + ": larger than the limit of " + std::to_string(maxTextFileBytes >> 20) +
                              " MB for a script");
        if (c == '\n') return true;
        line += static_cast<char>(c);
    }
}

}  // namespace

// Stops at the first line that fails; the commands before it have taken effect. Blank and comment
// lines are counted too, so the number in the message is the one an editor shows.
void HeadlessDriver::runScript(std::istream& in, const std::string& scriptName) {
    int number = 0;
    size_t budget = maxTextFileBytes;
    for (std::string line; readLine(in, line, budget, scriptName);) {
        ++number;
        // Editors on some systems start a UTF-8 file with a byte-order mark.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        // Scripts are opened in binary mode, so a line ended by CR LF still has its CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            // Only a ScriptError is given the script's name and line, e.g. "game.txt:12: ...";
            // other exceptions pass through as they are. The size error from readLine is raised
            // outside this block and names the script itself.
            runLine(line);
        } catch (const ScriptError& e) {
            throw ScriptError(printable(scriptName, 80) + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    out_.flush();
}

namespace {
constexpr const char* usage =
    "usage: darts --headless [--scene FILE] [--screen WxH] [--seed N] [--dt SECONDS] [SCRIPT]\n"
    "       darts --headless --commands    (the script commands, as a Markdown table)\n"
    "  SCRIPT omitted or '-': commands are read from standard input\n";
}

// Answers 0 when the script ran to its end, 1 when the scene could not be loaded and 2 for a bad
// option or script. The script is opened before the scene is loaded, so a mistyped name is
// reported without that wait.
int runHeadless(const std::vector<std::string>& args, std::istream& stdinStream, std::ostream& out, std::ostream& err) {
    GameOptions options;
    options.keepUserData = scriptedRunKeepsRecords();
    float frameTime = 1.0f / 60;
    std::string script = "-";
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Moves the loop's index onto the value, so the value is not read again as an option.
            // It is called only by options that need one.
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw ScriptError("option " + a + " needs a value");
                return args[++i];
            };
            if (a == "--headless") continue;
            // Prints and leaves at once: no scene is loaded, and the arguments after it are not
            // looked at.
            if (a == "--commands") {
                out << driverCommandTable();
                return 0;
            }
            // Has to come before the test for a leading dash, which would call --scene, --screen
            // and --seed unknown.
            if (takeGameOption(args, i, options)) continue;
            if (a == "--dt") {
                frameTime = static_cast<float>(parseNumber(value(), "--dt", 0, maxFrameTime));
            } else if (a.size() > 1 && a[0] == '-' && a != "-") {
                throw ScriptError("unknown option " + shown(a));
            } else {
                // A lone "-" also ends up here and means standard input. Of several script names
                // the last one counts.
                script = a;
            }
        }
    } catch (const ScriptError& e) {
        err << "darts: " << e.what() << '\n' << usage;
        return 2;
    }

    // Declared outside the block because `in` may refer to it until the script has been run.
    std::ifstream file;
    if (script != "-") {
        std::error_code ec;
        // On some systems a folder can be opened like a file and fails only when read, so it is
        // ruled out first. A name that does not exist answers false here and is reported by the
        // open below.
        if (std::filesystem::is_directory(script, ec)) {
            err << "darts: the script " << shown(script) << " is a folder, not a file\n";
            return 2;
        }
        file.open(script, std::ios::binary);
        if (!file) {
            err << "darts: cannot open the script " << shown(script) << "\n";
            return 2;
        }
    }
    std::istream& in = script == "-" ? stdinStream : file;

    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(options);
    } catch (const std::exception& e) {
        // The message quotes the scene's path and text: it is made printable and cut once more.
        err << "darts: the scene cannot be loaded: " << printable(e.what(), 400) << '\n';
        return 1;
    }
    // The driver keeps a reference to the game, so it is declared after it and destroyed before
    // it.
    HeadlessDriver driver(*game, out, frameTime);
    try {
        driver.runScript(in, script == "-" ? "<stdin>" : script);
    } catch (const ScriptError& e) {
        // A script that fails never reaches runScript's own flush. Flushing here puts the output
        // of the commands that did run ahead of the error message.
        out.flush();
        err << "darts: " << e.what() << '\n';
        return 2;
    }
    return 0;
}

}  // namespace app
