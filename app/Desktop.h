// `darts` with a window: the game in an SDL2 window with OpenGL ES 2, touch or mouse input and
// sound. `--script FILE` drives it from a headless-driver script instead of live input and
// `--screenshot FILE` saves the rendered picture when the script is done, for tests.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Returns the exit status: 0 closed normally, 1 scene not loaded or no window, 2 bad usage.
int runDesktop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
