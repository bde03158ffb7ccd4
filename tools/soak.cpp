// `soak [--frames N] [--seed S]`: the soak of tools/Soak.h for N frames (default a million);
// prints the frames, legs and busts, and exits 1 with the broken invariant if one breaks.
// Options are read strictly: whole decimal numbers only (no sign, no "1e3"), each option once.
#include "tools/Soak.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/core/Text.h"

namespace {

constexpr const char* usage =
    "usage: soak [--frames N] [--seed S]\n"
    "  --frames N  frames to play, 1 to 1000000000 (default 1000000)\n"
    "  --seed S    the random seed, 0 to 18446744073709551615 (default 1)\n";

// A whole decimal number from `low` to `high`, or nothing.
template <class T>
bool wholeNumber(const std::string& text, T low, T high, T& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    T v{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

int refuse(const std::string& why) {
    std::cerr << "soak: " << why << '\n' << usage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long long frames = 1000000;
    uint64_t seed = 1;
    bool framesSeen = false, seedSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << usage;
            return 0;
        }
        if (option != "--frames" && option != "--seed")
            return refuse("unknown option '" + engine::printable(option, 40) + "'");
        if (i + 1 >= argc) return refuse(option + " needs a value");
        const std::string value = argv[++i];
        bool& seen = option == "--frames" ? framesSeen : seedSeen;
        if (seen) return refuse(option + " given twice");
        seen = true;
        const bool ok = option == "--frames" ? wholeNumber<long long>(value, 1, 1000000000, frames)
                                             : wholeNumber<uint64_t>(value, 0, UINT64_MAX, seed);
        if (!ok)
            return refuse(option +
                          (option == "--frames" ? " takes a whole number from 1 to 1000000000"
                                                : " takes a whole number from 0 to 18446744073709551615") +
                          ", not '" + engine::printable(value, 40) + "'");
    }
    const soak::Result r = soak::run(frames, seed);
    std::printf("soak: %lld frames, %d legs started, %d won, %d busts, %lld states checked\n", r.frames, r.legs,
                r.legsWon, r.busts, r.states);
    if (!r.broken.empty()) {
        std::printf("soak: broken: %s\n", r.broken.c_str());
        return 1;
    }
    return 0;
}
