#include "engine/platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine::platform {

float FrameClock::tick(double nowSeconds) {
    const double elapsed = started_ ? nowSeconds - last_ : 0;
    last_ = nowSeconds;
    started_ = true;
    return static_cast<float>(std::clamp(elapsed, 0.0, longestFrame));
}

void KeyPointer::key(Key key, bool down, double nowSeconds) {
    const auto arrow = static_cast<size_t>(key);
    if (arrow < 4) {
        if (down && !held_[arrow]) {
            if (!(held_[0] || held_[1] || held_[2] || held_[3])) heldSince_ = nowSeconds;
            nudged_[arrow] = true;  // a short press still moves the pointer a little
        }
        held_[arrow] = down;
        return;
    }
    if (key == Key::Tap) {
        if (!placed_) place(static_cast<float>(width_) / 2, static_cast<float>(height_) / 2);
        pending_.push_back({down ? InputEvent::Type::Press : InputEvent::Type::Release, x_, y_, true});
        return;
    }
    if (!down || targets_.empty()) return;
    const int n = static_cast<int>(targets_.size());
    const int ahead = key == Key::Next ? 1 : n - 1;
    focused_ = focused_ < 0 ? (key == Key::Next ? 0 : n - 1) : (focused_ + ahead) % n;
    const Rect& b = targets_[size_t(focused_)];
    place(b.x + b.width / 2, static_cast<float>(height_) - (b.y + b.height / 2));
}

void KeyPointer::mouseAt(float x, float y) {
    x_ = x;
    y_ = y;
    placed_ = true;
    focused_ = -1;
}

void KeyPointer::setTargets(const std::vector<Rect>& screenRects) {
    const auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (std::equal(screenRects.begin(), screenRects.end(), targets_.begin(), targets_.end(), same)) return;
    targets_ = screenRects;
    // The button it was on has gone (a leg has started, say): the pointer goes back to the
    // middle, over the board, rather than staying where there is nothing to tap.
    if (focused_ >= 0) place(static_cast<float>(width_) / 2, static_cast<float>(height_) / 2);
    focused_ = -1;
}

void KeyPointer::place(float x, float y) {
    x_ = x;
    y_ = y;
    placed_ = true;
    pending_.push_back({InputEvent::Type::Move, x_, y_, true});
}

void KeyPointer::step(double nowSeconds, int width, int height, std::vector<InputEvent>& events) {
    width_ = width;
    height_ = height;
    const double dt = lastStep_ > 0 ? std::clamp(nowSeconds - lastStep_, 0.0, FrameClock::longestFrame) : 0;
    lastStep_ = nowSeconds;
    // A fifth of the screen's height a second at first, up to a whole height a second once held
    // for a second; a press let go at once still moves a few pixels.
    const double speed = height * std::min(1.0, 0.2 + 0.8 * std::max(0.0, nowSeconds - heldSince_ - 0.25));
    const auto amount = [&](size_t k) {
        const double least = nudged_[k] ? std::max(1.0, height / 300.0) : 0.0;
        nudged_[k] = false;
        return held_[k] ? std::max(speed * dt, least) : least;
    };
    const double dx = amount(1) - amount(0), dy = amount(2) - amount(3);
    if (dx != 0 || dy != 0) {
        if (!placed_) x_ = static_cast<float>(width) / 2, y_ = static_cast<float>(height) / 2;
        focused_ = -1;
        place(static_cast<float>(std::clamp(x_ + dx, 0.0, double(width))),
              static_cast<float>(std::clamp(y_ + dy, 0.0, double(height))));
    }
    events.insert(events.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

bool isSoftwareRenderer(std::string_view glRenderer) {
    std::string name(glRenderer);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "llvmpipe", not "llvm": Mesa's drivers for real GPUs name the LLVM they compile shaders with.
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer",
                                 "software renderer", "basic render driver", "gdi generic"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

std::vector<Rect> buttonRects(Runtime& runtime) {
    std::vector<Rect> buttons;
    for (const DrawItem& item : runtime.gui().drawList())
        if (item.kind == DrawItem::Kind::Button) buttons.push_back(item.screenRect);
    return buttons;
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
