#include "app/Settings.h"

#include <nlohmann/json.hpp>

#include "app/UserData.h"

namespace app {

using json = nlohmann::ordered_json;

std::string settingsText(const game::MatchOptions& options) {
    const json record = {{"level", options.computerLevel},
                         {"legs", options.matchLegs},
                         {"opponent", options.playerTwoHuman ? "human" : "computer"},
                         {"sound", options.soundOn ? "on" : "off"},
                         {"hints", options.hintsOn ? "on" : "off"}};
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

ReadSettings parseSettings(const std::string& text) {
    ReadSettings read;
    game::MatchOptions options;
    try {
        const json record = json::parse(text);
        if (!record.is_object()) throw std::invalid_argument("it is not a JSON object");
        if (record.contains("level")) {
            const json& v = record["level"];
            if (!v.is_number_integer() || !game::isLevel(v.get<int32_t>()))
                throw std::invalid_argument("'level' must be a whole number from 1 to 5");
            options.computerLevel = v.get<int32_t>();
        }
        if (record.contains("legs")) {
            const json& v = record["legs"];
            if (!v.is_number_integer() || !game::isLegChoice(v.get<int32_t>()))
                throw std::invalid_argument("'legs' must be 1, 2, 3 or 5");
            options.matchLegs = v.get<int32_t>();
        }
        readChoice(record, "opponent", "computer", "human", options.playerTwoHuman, false, true);
        readChoice(record, "sound", "on", "off", options.soundOn, true, false);
        readChoice(record, "hints", "on", "off", options.hintsOn, true, false);
    } catch (const json::exception&) {
        read.warning = std::string(settingsRecord) + " is not readable JSON; using the default settings";
        return read;
    } catch (const std::invalid_argument& e) {
        read.warning = std::string(settingsRecord) + ": " + e.what() + "; using the default settings";
        return read;
    }
    read.options = options;
    return read;
}

ReadSettings loadSettings() {
    const UserRecord record = readUserRecord(settingsRecord);
    if (!record.text)
        return {game::MatchOptions{}, record.warning.empty() ? "" : record.warning + "; using the default settings"};
    return parseSettings(*record.text);
}

std::string saveSettings(const game::MatchOptions& options) {
    return writeUserRecord(settingsRecord, settingsText(options));
}

SettingsKeeper::SettingsKeeper(game::MatchController& controller, std::ostream& warnings)
    : SettingsKeeper(controller, [&warnings](const std::string& line) { warnings << line << '\n'; }) {}

SettingsKeeper::SettingsKeeper(game::MatchController& controller, std::function<void(const std::string&)> warn)
    : controller_(controller), warn_(std::move(warn)) {
    const ReadSettings read = loadSettings();
    if (!read.warning.empty()) warn_("darts: " + read.warning);
    controller_.options = read.options;
    kept_ = read.options;
}

void SettingsKeeper::afterFrame() {
    if (controller_.options == kept_) return;
    kept_ = controller_.options;
    const std::string warning = saveSettings(kept_);
    // A full disc or a read-only folder costs the settings, not the game: say so once.
    if (!warning.empty() && !warnedOnSave_) {
        warn_("darts: the settings are not kept: " + warning);
        warnedOnSave_ = true;
    }
}

}  // namespace app
