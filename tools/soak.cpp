// `soak [--frames N] [--seed S]`: the soak of tools/Soak.h for N frames (default a million);
// prints the frames, legs and busts, and exits 1 with the broken invariant if one breaks.
#include "tools/Soak.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    long long frames = 1000000;
    uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        try {
            if (option == "--frames")
                frames = std::stoll(value);
            else if (option == "--seed")
                seed = std::stoull(value);
            else
                throw std::invalid_argument(option);
        } catch (const std::exception&) {
            std::cerr << "usage: soak [--frames N] [--seed S]\n";
            return 2;
        }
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
