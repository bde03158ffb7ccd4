// The records a player keeps between runs, as any bytes a disc or another program may leave: the
// lifetime statistics (each profile's, and the one player's of before profiles), the practice
// records and the settings are read, or refused with one line saying why; a record that is read
// is written back and read again to the same numbers and choices, and what a newer version
// wrote (its other lines) survives the round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Settings.h"
#include "game/LifetimeStats.h"
#include "game/practice/PracticeRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (const std::optional<game::LifetimeStats> stats = game::LifetimeStats::fromText(text, error)) {
        if (stats->legsWon > stats->legsPlayed || stats->legsPlayed < 0 || stats->layout < 1) std::abort();
        std::string again;
        const std::optional<game::LifetimeStats> back = game::LifetimeStats::fromText(stats->toText(), again);
        if (!back || !(*back == *stats)) std::abort();
    } else if (error.empty() || error.find('\n') != std::string::npos || error.size() > 300) {
        std::abort();
    }

    // Every profile's figures; a record of the first layout is read into the first profile's.
    error.clear();
    if (const std::optional<game::LifetimeRecord> record = game::LifetimeRecord::fromText(text, error)) {
        for (const auto& [profile, game] : record->keys()) {
            const game::GameFigures& f = record->figures(profile, game);
            if (f.legsWon > f.legsPlayed || f.doublesHit > f.doubleDarts ||
                f.recent.size() > game::GameFigures::recentLegs)
                std::abort();
        }
        std::string again;
        const std::optional<game::LifetimeRecord> back = game::LifetimeRecord::fromText(record->toText(), again);
        if (!back || !(*back == *record)) std::abort();
    } else if (error.empty() || error.find('\n') != std::string::npos || error.size() > 300) {
        std::abort();
    }

    error.clear();
    if (const std::optional<game::practice::PracticeBook> book = game::practice::PracticeBook::fromText(text, error)) {
        std::string again;
        const std::optional<game::practice::PracticeBook> back =
            game::practice::PracticeBook::fromText(book->toText(), again);
        if (!back || !(*back == *book)) std::abort();
    } else if (error.empty() || error.find('\n') != std::string::npos || error.size() > 300) {
        std::abort();
    }

    const app::ReadSettings read = app::parseSettings(text);
    if (read.warning.empty()) {
        const app::ReadSettings back = app::parseSettings(app::settingsText(read.options));
        if (!back.warning.empty() || !(back.options == read.options)) std::abort();
    } else if (read.warning.find('\n') != std::string::npos || read.warning.size() > 400 ||
               !(read.options == game::MatchOptions{})) {
        std::abort();
    }
    return 0;
}
