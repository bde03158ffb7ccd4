// The headless backend: no window and no sound. The events are queued by whoever drives the
// game (the headless driver, the tests, the tools) and the frame time is fixed, so the same
// script always plays the same game.
#pragma once

#include "engine/platform/Platform.h"

namespace engine::platform {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(int width, int height, float frameTime) : width_(width), height_(height), frameTime_(frameTime) {}

    // An event delivered in the next frame.
    void queue(InputEvent event) { pending_.push_back(event); }
    void setFrameTime(float seconds) { frameTime_ = seconds; }
    float currentFrameTime() const { return frameTime_; }

    bool pollEvents(std::vector<InputEvent>& events) override;
    int drawableWidth() const override { return width_; }
    int drawableHeight() const override { return height_; }
    void present() override {}
    AudioDevice& audio() override { return silence_; }
    float frameTime() override { return frameTime_; }

private:
    int width_, height_;
    float frameTime_;
    std::vector<InputEvent> pending_;
    SilentAudio silence_;
};

}  // namespace engine::platform
