#include "app/UserRecordStore.h"

#include <cstdio>
#include <ostream>

#include "app/UserData.h"

namespace app {

std::optional<std::string> UserRecordStore::read(const std::string& name, std::string& warning) {
    UserRecord record = readUserRecord(name);
    warning = record.warning;
    return record.text;
}

std::string UserRecordStore::write(const std::string& name, const std::string& text) {
    return writeUserRecord(name, text);
}

void UserRecordStore::warn(const std::string& message) {
    if (warnings_)
        *warnings_ << "darts: " << message << '\n';
    else
        std::fprintf(stderr, "darts: %s\n", message.c_str());
}

}  // namespace app
