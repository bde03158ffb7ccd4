// Each profile's accuracy, learned from every dart they throw (game/Advice.h, AccuracyEstimate)
// and kept between runs as a small text record through the platform's store (game::RecordStore):
//
//     darts accuracy records 1
//     profile PLAYER 1
//     darts 240 squares 23520
//
// the darts counted and the sum of their squared distances from where they were aimed, in
// whole square millimetres. The hint's routes are fitted to it, and the statistics panel shows
// it ("YOUR SPREAD: ABOUT 12 MM").
#pragma once

#include "game/Advice.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game {

inline constexpr const char* accuracyRecordName = "accuracy.txt";

class AccuracyBook {
public:
    // A profile's estimate; the default's for a profile with no darts kept.
    AccuracyEstimate of(const std::string& profile) const;
    // Adds darts to a profile's estimate: `darts` more, whose squared distances sum to
    // `sumSquares` (what an estimate gained since it was last kept).
    void add(const std::string& profile, int32_t darts, double sumSquares);
    std::vector<std::string> profiles() const;

    std::string toText() const;
    // Reads a record written by toText, as a careful reader would (either line end, spaces round
    // the words). A record that is not one (another first line, a profile without figures, a
    // number that is not a whole number of 0 or more) gives nothing and says why.
    static std::optional<AccuracyBook> fromText(const std::string& text, std::string& error);

    friend bool operator==(const AccuracyBook&, const AccuracyBook&) = default;

private:
    struct Kept {
        int64_t darts = 0;
        int64_t squares = 0;  // whole square millimetres
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    std::map<std::string, Kept> profiles_;
};

// The spread a panel shows for an estimate: "ABOUT 12 MM", to the nearest millimetre.
std::string spreadText(const AccuracyEstimate& estimate);

}  // namespace game
