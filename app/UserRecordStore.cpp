/*
 * Carries the game's record changes to the calls of app/UserData.h, noting in askedAbout a record
 * left unreadable in place, which startAfresh can then remove.
 */
#include "app/UserRecordStore.h"

#include <cstdio>
#include <ostream>
#include <utility>

#include "app/UserData.h"

namespace app {

game::RecordStore::Outcome UserRecordStore::update(const std::string& name, const Merge& merge) {
    RecordUpdate done = updateUserRecord(name, merge);
    // Holds a single name, so a second such record replaces the first.
    if (done.leftUnreadable) askedAbout = name;
    return {std::move(done.failed), std::move(done.unreadable), std::move(done.keptAside), done.leftUnreadable};
}

std::string UserRecordStore::startAfresh(const std::string& name) {
    std::string failed = clearUserRecord(name);
    // A failed removal keeps the name, as does removing some other record.
    if (failed.empty() && askedAbout == name) askedAbout.clear();
    return failed;
}

void UserRecordStore::warn(const std::string& message) {
    notice = message;
    if (warnings_)
        *warnings_ << "darts: " << message << '\n';
    else
        std::fprintf(stderr, "darts: %s\n", message.c_str());
}

}  // namespace app
