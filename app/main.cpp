// The darts game. `darts --headless` runs it from a script without a window.
#include "app/HeadlessDriver.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--headless") return app::runHeadless(args, std::cin, std::cout, std::cerr);
    std::cerr << "darts: this build has no desktop window yet; run it with --headless.\n"
                 "usage: darts --headless [--scene FILE] [--screen WxH] [--seed N] [--dt SECONDS] [SCRIPT]\n";
    return 2;
}
