// The game's record store (game::RecordStore) over the records kept between runs
// (app/UserData.h): a file in the user's data folder on the desktop, local storage in the browser.
#pragma once

#include <cstdlib>
#include <iosfwd>
#include <optional>
#include <string>

#include "game/RecordStore.h"

namespace app {

class UserRecordStore : public game::RecordStore {
public:
    // Warnings go to `warnings`, one line each; without one, to the C stderr (the browser's
    // program carries no iostreams).
    explicit UserRecordStore(std::ostream& warnings) : warnings_(&warnings) {}
    UserRecordStore() = default;
    Outcome update(const std::string& name, const Merge& merge) override;
    void warn(const std::string& message) override;
    std::string startAfresh(const std::string& name) override;

private:
    std::ostream* warnings_ = nullptr;
};

// A scripted run (the headless driver, a window driven by --script) keeps records only when
// DARTS_DATA_DIR names a folder for them, so tests and simulations never touch a player's own.
inline bool scriptedRunKeepsRecords() {
    const char* dir = std::getenv("DARTS_DATA_DIR");
    return dir && *dir;
}

}  // namespace app
