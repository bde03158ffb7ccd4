#include "app/Settings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "app/UserData.h"
#include "engine/io/JsonShape.h"

namespace app {

using json = nlohmann::ordered_json;

std::string settingsText(const game::MatchOptions& options) {
    // "level" is the level on the old scale of five (the champion 5), for a game from before the
    // nine levels; "computerLevel" is the level itself.
    const json record = {{"level", (options.computerLevel + 1) / 2},
                         {"computerLevel", options.computerLevel},
                         {"legs", options.matchLegs},
                         {"opponent", options.playerTwoHuman ? "human" : "computer"},
                         {"sound", options.soundOn ? "on" : "off"},
                         {"hints", options.hintsOn ? "on" : "off"},
                         {"game", options.cricket ? "cricket" : "x01"},
                         {"profile", options.playerOneProfile},
                         {"profile2", options.playerTwoProfile},
                         {"opponentAsked", options.opponentAsked}};
    return record.dump(1) + "\n";
}

namespace {

// One of a setting's words, or a problem naming the setting.
template <class T>
void readChoice(const json& record, const char* name, const char* first, const char* second, T& value, T ifFirst,
                T ifSecond) {
    if (!record.contains(name)) return;
    const json& v = record[name];
    if (v == first)
        value = ifFirst;
    else if (v == second)
        value = ifSecond;
    else
        throw std::invalid_argument(std::string("'") + name + "' must be \"" + first + "\" or \"" + second + "\"");
}

}  // namespace

namespace {

// A whole number from `low` to `high`, or a problem naming the setting. The number is compared
// whole: 4294967297 is not level 1.
int32_t readInteger(const json& record, const char* name, int32_t value, bool (*isChoice)(int32_t),
                    const char* choices) {
    if (!record.contains(name)) return value;
    const json& v = record[name];
    int64_t n = 0;
    if (v.is_number_unsigned())
        n = v.get<uint64_t>() > uint64_t(INT32_MAX) ? int64_t(INT32_MAX) + 1 : int64_t(v.get<uint64_t>());
    else if (v.is_number_integer())
        n = v.get<int64_t>();
    else
        throw std::invalid_argument(std::string("'") + name + "' must be " + choices);
    if (n < INT32_MIN || n > INT32_MAX || !isChoice(int32_t(n)))
        throw std::invalid_argument(std::string("'") + name + "' must be " + choices);
    return int32_t(n);
}

// A player's name, or a problem naming the setting.
void readProfile(const json& record, const char* name, std::string& value) {
    if (!record.contains(name)) return;
    const json& v = record[name];
    if (!v.is_string() || !game::isProfileName(v.get<std::string>()))
        throw std::invalid_argument(std::string("'") + name + "' must be a name of 1 to " +
                                    std::to_string(game::longestProfileName) +
                                    " letters, digits or signs, not beginning or ending with a space");
    value = v.get<std::string>();
}

// The record as JSON, or why it is not a settings record (naming the file).
json parseRecord(const std::string& text, game::MatchOptions& options) {
    json record;
    const std::optional<engine::JsonShapeProblem> shape = engine::findJsonShapeProblem(text);
    const auto refuse = [&](const engine::JsonShapeProblem& p) {
        return std::invalid_argument(std::string(settingsRecord) + ": " + engine::lineAndColumnAt(text, p.offset) +
                                     ": " + p.what);
    };
    if (shape && shape->beforeParsing) throw refuse(*shape);
    try {
        record = json::parse(text);
    } catch (const json::exception&) {
        throw std::invalid_argument(std::string(settingsRecord) + " is not readable JSON");
    }
    if (shape) throw refuse(*shape);
    try {
        if (!record.is_object()) throw std::invalid_argument("it is not a JSON object");
        // A record from before the nine levels has only "level", 1 to 5: each becomes the level
        // that plays most like it did (1 a beginner, 3 a pub team player, 5 a good league
        // player, 7 a strong county player, 9 the champion).
        const auto oldLevel = [](int32_t level) { return level >= 1 && level <= 5; };
        const int32_t old = readInteger(record, "level", 0, oldLevel, "a whole number from 1 to 5");
        if (old != 0) options.computerLevel = 2 * old - 1;
        options.computerLevel =
            readInteger(record, "computerLevel", options.computerLevel, game::isLevel, "a whole number from 1 to 9");
        options.matchLegs = readInteger(record, "legs", options.matchLegs, game::isLegChoice, "1, 2, 3 or 5");
        readChoice(record, "opponent", "computer", "human", options.playerTwoHuman, false, true);
        readChoice(record, "sound", "on", "off", options.soundOn, true, false);
        readChoice(record, "hints", "on", "off", options.hintsOn, true, false);
        readChoice(record, "game", "x01", "cricket", options.cricket, false, true);
        readProfile(record, "profile", options.playerOneProfile);
        readProfile(record, "profile2", options.playerTwoProfile);
        // A record from before the question was asked is a player who has played: not asked.
        if (record.contains("opponentAsked")) {
            if (!record["opponentAsked"].is_boolean())
                throw std::invalid_argument("'opponentAsked' must be true or false");
            options.opponentAsked = record["opponentAsked"].get<bool>();
        }
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(settingsRecord) + ": " + e.what());
    }
    return record;
}

}  // namespace

ReadSettings parseSettings(const std::string& text) {
    ReadSettings read;
    game::MatchOptions options;
    try {
        parseRecord(text, options);
    } catch (const std::invalid_argument& e) {
        read.warning = std::string(e.what()) + "; using the default settings";
        return read;
    }
    read.options = options;
    return read;
}

ReadSettings loadSettings() {
    ReadSettings read;
    const RecordUpdate done = updateUserRecord(
        settingsRecord,
        [&](const std::optional<std::string>& text, std::string& unreadable) -> std::optional<std::string> {
            // No record at all is a new player, asked how strong a computer they want; a record
            // kept aside as unreadable is a player who has played.
            if (!text) {
                read.options.opponentAsked = false;
                return std::nullopt;
            }
            game::MatchOptions options;
            try {
                parseRecord(*text, options);
                read.options = options;
            } catch (const std::invalid_argument& e) {
                unreadable = e.what();
            }
            return std::nullopt;  // only read
        });
    if (!done.unreadable.empty()) {
        read.options = game::MatchOptions{};  // the defaults, not a new player's: the record was kept aside
        read.warning = done.unreadable + "; the record is kept as " + done.keptAside + "; using the default settings";
    } else if (!done.failed.empty())
        read.warning = done.failed + "; using the default settings";
    return read;
}

std::string saveSettings(const game::MatchOptions& options, std::string* keptAside) {
    const RecordUpdate done = updateUserRecord(
        settingsRecord,
        [&](const std::optional<std::string>& text, std::string& unreadable) -> std::optional<std::string> {
            // The record as it is now keeps the settings this version does not know (a newer
            // version's); ours are written over it.
            json record = json::object();
            if (text) {
                try {
                    game::MatchOptions ignored;
                    record = parseRecord(*text, ignored);
                } catch (const std::invalid_argument& e) {
                    unreadable = e.what();
                    return std::nullopt;
                }
            }
            const json ours = json::parse(settingsText(options));
            for (const auto& [key, value] : ours.items()) record[key] = value;
            return record.dump(1) + "\n";
        });
    // A record that could not be read is never lost: the player is told where it went.
    if (keptAside && !done.unreadable.empty())
        *keptAside = done.unreadable + "; the record is kept as " + done.keptAside;
    return done.failed;
}

SettingsKeeper::SettingsKeeper(game::MatchController& controller, std::ostream& warnings)
    : SettingsKeeper(controller, [&warnings](const std::string& line) { warnings << line << '\n'; }) {}

SettingsKeeper::SettingsKeeper(game::MatchController& controller, std::function<void(const std::string&)> warn)
    : controller_(controller), warn_(std::move(warn)) {
    const ReadSettings read = loadSettings();
    if (!read.warning.empty()) warn_("darts: " + read.warning);
    controller_.setOptions(read.options);
    kept_ = read.options;
}

void SettingsKeeper::afterFrame() {
    // A tour match plays with its opponent's options; the player's own come back after it.
    if (controller_.optionsBorrowed()) return;
    if (controller_.options() == kept_ && (!unsaved_ || --retryIn_ > 0)) return;
    kept_ = controller_.options();
    std::string keptAside;
    const std::string warning = saveSettings(kept_, &keptAside);
    if (!keptAside.empty()) warn_("darts: " + keptAside);
    // A full disc or storage, or a read-only folder, costs the settings, not the game: said once,
    // and the settings in play are written when there is room (tried again every 300 frames).
    unsaved_ = !warning.empty();
    retryIn_ = 300;
    if (!warning.empty() && !warnedOnSave_) {
        warn_("darts: the settings are not kept: " + warning);
        warnedOnSave_ = true;
    }
}

}  // namespace app
