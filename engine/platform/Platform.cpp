#include "engine/platform/Platform.h"

#include <algorithm>

namespace engine::platform {

float FrameClock::tick(double nowSeconds) {
    const double elapsed = started_ ? nowSeconds - last_ : 0;
    last_ = nowSeconds;
    started_ = true;
    return static_cast<float>(std::clamp(elapsed, 0.0, longestFrame));
}

bool runFrame(Backend& backend, Runtime& runtime, const std::function<void(int, int)>& draw) {
    std::vector<InputEvent> events;
    const bool open = backend.pollEvents(events);
    const int width = backend.drawableWidth(), height = backend.drawableHeight();
    runtime.setScreenSize(width, height);
    {
        const AudioDevice::Lock hold = backend.audio().lock();
        runtime.frame(backend.frameTime(), events);
    }
    backend.audio().pump();
    if (draw) draw(width, height);
    backend.present();
    return open;
}

}  // namespace engine::platform
