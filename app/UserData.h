// Small records the game keeps between runs (the settings, the lifetime statistics, and any
// record a later screen adds). On the desktop each record is a file in the user's data folder; in
// the browser it is an entry of the page's local storage.
//
// The record store. Every change to a record goes through one call:
//
//     RecordUpdate updateUserRecord(name, merge);
//
// which, on the desktop,
//   1. takes an advisory lock (flock) on NAME.lock in the data folder, so two games running at
//      once change the record one after the other and neither loses the other's change;
//   2. reads the record as it is now (through a symbolic link to its target);
//   3. calls merge(text, unreadable) with that text, or with nothing when there is no record.
//      merge returns the new text, or nothing to leave the record as it is. When the text is not
//      a record merge can read, it says why in `unreadable` (and returns nothing): the store then
//      keeps that record aside under a new name with the time, NAME.unreadable-YYYYMMDD-HHMMSS
//      (never over another file), and calls merge again with nothing. A record the game may not
//      even open (no read permission, not a plain file, larger than 1 MB) is kept aside the same
//      way, without asking merge;
//   4. writes the new text to a temporary file of its own beside the record (opened exclusively
//      and never through a symbolic link), flushes it to the disc and renames it over the record,
//      so a reader sees the old record or the new one, never a part. A record that is a symbolic
//      link is written through to the file it points to; a link to nothing or to something that
//      is not a plain file is refused with a message, never replaced;
//   5. removes the temporary files a write cut short by a crash left behind, and lets the lock go.
// merge may run twice (see 3) and should only compute: it runs while the lock is held.
//
// In the browser the same call reads, merges and writes local storage in one step (the page
// runs one script at a time); a record kept aside goes under the key "darts.NAME.unreadable-...".
//
// A reader of a record should be tolerant of what a careful reader accepts (line ends of either
// kind, a byte-order mark, surrounding spaces) and keep the lines or keys it does not know, so a
// record written by a newer version of the game survives an older one.
#pragma once

#include <filesystem>
#include <functional>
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

// Reads the record `name`, a plain file name such as "settings.json", without changing anything.
UserRecord readUserRecord(const std::string& name);

// See the top of this file. `text` is the current record (nothing when there is none); on
// returning nothing with `unreadable` set, the record is kept aside and merge is called again.
using RecordMerge =
    std::function<std::optional<std::string>(const std::optional<std::string>& text, std::string& unreadable)>;

struct RecordUpdate {
    std::string failed;           // empty, or one line: why the record could not be kept
    std::string unreadable;       // why the record found could not be read, when it was kept aside
    std::string keptAside;        // the name it was kept aside under, e.g. "settings.json.unreadable-20261218-162512"
    bool leftUnreadable = false;  // unreadable, and no room to keep a copy aside: left as it is
};

RecordUpdate updateUserRecord(const std::string& name, const RecordMerge& merge);

// Removes the record `name`, on the player's word (an unreadable record with no room to keep a
// copy aside). Returns an empty string, or a one-line warning when it failed.
std::string clearUserRecord(const std::string& name);

// Replaces the record `name` with `text` (an update whose merge ignores the old text). Returns an
// empty string, or a one-line warning when it failed.
std::string writeUserRecord(const std::string& name, const std::string& text);

}  // namespace app
