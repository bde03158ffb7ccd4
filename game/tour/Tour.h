// The tour: eight named opponents, from a pub beginner to the champion, met one after another.
// Each is a computer level and a match length; beating one brings on the next, a lost match
// can be played again, and beating the champion ends the tour. A player's progress is how many
// opponents they have beaten, kept between runs per profile in a small text record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::tour {

struct Opponent {
    std::string_view name;
    std::string_view line;   // what they say before the match
    std::string_view title;  // what kind of player they are
    int32_t level;           // the computer level they throw at
    int32_t legsToWin;       // the match is first to this many legs
};

inline constexpr int32_t opponentCount = 8;
const std::array<Opponent, opponentCount>& opponents();

// One profile's progress: the opponents beaten so far, in order (0 to 8).
struct Progress {
    int32_t beaten = 0;

    bool complete() const { return beaten >= opponentCount; }
    // The opponent to meet next; nothing once the champion is beaten.
    const Opponent* next() const;
    // A match against the next opponent is over: a win brings on the one after. Returns true
    // when this win beat the champion.
    bool matchOver(bool won);
    friend bool operator==(const Progress&, const Progress&) = default;
};

// Every profile's progress, as one record.
class TourRecord {
public:
    Progress progress(const std::string& profile) const;
    void set(const std::string& profile, Progress progress);

    std::string toText() const;
    // Reads a record written by toText, or by a newer version (a higher layout number, lines
    // this one does not know: kept and written back as they were). A record that is not one
    // gives nothing and says why.
    static std::optional<TourRecord> fromText(const std::string& text, std::string& error);
    friend bool operator==(const TourRecord&, const TourRecord&) = default;

private:
    std::map<std::string, Progress> profiles_;
    int32_t layout_ = 1;
    std::vector<std::string> otherLines_;
};

}  // namespace game::tour
