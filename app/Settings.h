// The start screen's choices, kept between runs as the record "settings.json" (a file in the
// user's data folder on the desktop, local storage in the browser). A missing record gives the
// defaults; one that cannot be read or makes no sense gives the defaults and a one-line
// warning, and the game starts all the same.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "game/MatchController.h"
#include "game/MatchOptions.h"

namespace app {

inline constexpr const char* settingsRecord = "settings.json";

// The record's text: {"level": 5, "computerLevel": 9, "legs": 1, "opponent": "computer", "sound":
// "on", "hints": "on", "profile": "PLAYER 1", "profile2": "PLAYER 2"}, the choices named as the
// driver's `option` command names them, the level as `computerLevel` (1 to 9) and, for a game
// from before the nine levels, as `level` on the old scale of five.
std::string settingsText(const game::MatchOptions& options);

struct ReadSettings {
    game::MatchOptions options;  // the defaults when the text is not a settings record
    std::string warning;         // empty when the text was read
};
// Reads a record's text. A setting left out keeps its default; a value that is not one of the
// choices makes the whole record unreadable. Settings this version does not know are let be.
ReadSettings parseSettings(const std::string& text);

// The settings as the last run left them. A record that cannot be read is kept aside under a
// name with the time (app/UserData.h), and the warning says so.
ReadSettings loadSettings();
// Keeps the settings over the record as it is now, leaving the settings this version does not
// know; returns an empty string or a one-line warning. When the record found could not be read
// and was kept aside, `keptAside` gets a line saying where.
std::string saveSettings(const game::MatchOptions& options, std::string* keptAside = nullptr);

// Puts the kept settings on the controller at start-up and keeps them whenever the player
// changes them: call afterFrame() once a frame. Warnings go to `warnings`, each once.
class SettingsKeeper {
public:
    SettingsKeeper(game::MatchController& controller, std::ostream& warnings);
    // The same with each warning line (no newline) handed to `warn`: the browser keeps iostreams
    // out of its program.
    SettingsKeeper(game::MatchController& controller, std::function<void(const std::string&)> warn);
    void afterFrame();

private:
    game::MatchController& controller_;
    std::function<void(const std::string&)> warn_;
    game::MatchOptions kept_;
    bool unsaved_ = false;  // the settings in play are not kept yet: tried again every few seconds
    int retryIn_ = 0;       // frames until then
    bool warnedOnSave_ = false;
};

}  // namespace app
