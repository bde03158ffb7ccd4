// The darts game: in a window, or headless with --headless.
#include "app/HeadlessDriver.h"

#ifdef DARTS_DESKTOP
#include "app/Desktop.h"
#endif
#ifdef DARTS_ONLINE
#include "app/NativeSocket.h"
#endif

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef DARTS_ONLINE
    // Set before the arguments are read, so the transport factory is already in place when a
    // driver starts, headless or desktop.
    app::driverOnlineTransport() = app::makeNativeSocket;
#endif
    // --headless may stand anywhere in the list, and the driver gets the whole list, the flag
    // included.
    for (const std::string& a : args)
        if (a == "--headless") return app::runHeadless(args, std::cin, std::cout, std::cerr);
#ifdef DARTS_DESKTOP
    return app::runDesktop(args, std::cout, std::cerr);
#else
    std::cerr << "darts: this build has no desktop window (SDL2 was not found); run it with --headless.\n";
    return 2;
#endif
}
