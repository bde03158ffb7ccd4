// The records a player keeps between runs, as any bytes a disc or another program may leave: the
// lifetime statistics and the settings are read, or refused with one line saying why; a record
// that is read is written back and read again to the same numbers and choices, and what a newer
// version wrote (its other lines) survives the round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Settings.h"
#include "game/LifetimeStats.h"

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
