// Where the platform keeps the game's records between runs: a file in the user's data folder on
// the desktop, the page's local storage in the browser (app/UserData.h does both). The game holds
// none of its own.
//
// A record changes only through update(name, merge): the store reads the record as it is now
// (another game may have changed it since this one started), hands its text to merge, and writes
// what merge returns, all under a lock, so two games adding to one record at once keep both
// changes. merge gets nothing when there is no record yet and returns nothing to leave the record
// as it is (a plain read). When the text is not a record merge can read, merge says why in
// `unreadable` and returns nothing: the store keeps that record aside under a name with the time,
// reports it in the outcome, and calls merge again with nothing. A reader should accept what a
// careful reader accepts and keep what it does not know, so a newer version's record survives.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace game {

class RecordStore {
public:
    using Merge =
        std::function<std::optional<std::string>(const std::optional<std::string>& text, std::string& unreadable)>;
    struct Outcome {
        std::string failed;      // empty, or one line: why the record could not be kept
        std::string unreadable;  // why the record found could not be read, when it was kept aside
        std::string keptAside;   // the name it was kept aside under
        // The record could not be read, and there is no room to keep a copy aside: it is left as
        // it is, and the player is asked whether to start afresh over it (startAfresh).
        bool leftUnreadable = false;
    };

    virtual ~RecordStore() = default;
    virtual Outcome update(const std::string& name, const Merge& merge) = 0;
    // Tells the player about a record that could not be used.
    virtual void warn(const std::string& message) = 0;
    // Clears a record left unreadable, on the player's word: what it held is lost, and the next
    // change of it is written afresh. Returns an empty string, or why it could not be cleared.
    virtual std::string startAfresh(const std::string& name) = 0;

    // The last thing the player was told about the records, for the screen: the statistics board
    // (game/StatsBoard.h) shows it on the start and leg-over screens until a leg starts. The
    // platform's warn() sets it, and so may anything else that tells the player about a record
    // (the settings).
    std::string notice;
    // The record the player is asked about: left unreadable with no room to keep a copy aside.
    // The statistics board asks with the notice, and clears it when the player says so.
    std::string askedAbout;
};

}  // namespace game
