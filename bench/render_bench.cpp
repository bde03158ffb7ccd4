// What a drawn frame costs on this machine's OpenGL ES driver: the real scene in a real window,
// a leg in play, every frame run, drawn, finished and presented. Prints the draw calls of a
// frame and the median, 95th and 99th percentile of the frame time:
//   render_bench [FRAMES]     (under xvfb-run where there is no display)
#include "app/Game.h"
#include "app/HeadlessDriver.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::stoi(argv[1])) : 600;
    try {
        app::GameOptions options;
        options.printErrors = false;
        app::Game game(options);
        engine::Runtime& runtime = game.runtime();
        engine::sdl::SdlBackend window("Darts render bench", options.screenWidth, options.screenHeight,
                                       runtime.audio());
        engine::Renderer renderer;
        const int width = window.drawableWidth(), height = window.drawableHeight();
        runtime.setScreenSize(width, height);
        std::ostringstream sink;
        app::HeadlessDriver driver(game, sink);
        driver.frames(1);
        driver.tapButton(game::play501Style);
        // The computer throws all the while, so frames with darts in flight and in the board are timed.
        driver.setField("currentPlayer", "2");
        driver.setField("computerDelay", "0.2");

        std::vector<double> times;
        int calls = 0;
        const std::vector<engine::InputEvent> none;
        for (int i = 0; i < frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            runtime.frame(1.0f / 60, none);
            renderer.draw(runtime, width, height);
            glFinish();
            window.present();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            calls = std::max(calls, renderer.drawCalls());
        }
        std::sort(times.begin(), times.end());
        const auto at = [&](double q) { return times[static_cast<size_t>(q * double(times.size() - 1))]; };
        std::printf("frames %d  draw calls (most in a frame) %d  frame ms: median %.3f  p95 %.3f  p99 %.3f\n", frames,
                    calls, at(0.5), at(0.95), at(0.99));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
