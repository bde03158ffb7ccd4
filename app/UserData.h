// Small records the game keeps between runs (the settings, the lifetime statistics). On the
// desktop each record is a file in the user's data folder; in the browser it is an entry of the
// page's local storage. A record is read and written whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct UserRecord {
    std::optional<std::string> text;  // the record, or nothing when there is none or it cannot be read
    std::string warning;              // one line when the record exists but cannot be read
};

// The folder of the desktop's records: $DARTS_DATA_DIR when set (the tests use it), else
// $XDG_DATA_HOME/darts, else ~/.local/share/darts.
std::filesystem::path userDataFolder();

// Reads the record `name`, a plain file name such as "settings.json".
UserRecord readUserRecord(const std::string& name);

// Replaces the record `name` with `text`. On the desktop the text goes to a new file beside the
// old one, which is then renamed over it, so a crash or a power cut in the middle of a write
// leaves the old record whole. Returns an empty string, or a one-line warning when it failed.
std::string writeUserRecord(const std::string& name, const std::string& text);

}  // namespace app
