#include "engine/platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// web_platform.js
extern "C" {
void darts_web_listen();
int darts_web_take_input(float* out, int max);
void darts_web_set_targets(const float* rects, int count);
void darts_web_announce(const char* text);
int darts_audio_open();
int darts_audio_wanted(int rate);
void darts_audio_queue(const float* samples, int frames, int rate);
void darts_audio_pause(int paused);
}

namespace engine::web {

namespace {
constexpr int sampleRate = 22050;
constexpr int inputBatch = 32;
}  // namespace

WebBackend::WebBackend(std::string selector, AudioMixer& mixer) : selector_(std::move(selector)), audio_(mixer) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.depth = EM_TRUE;
    // The renderer is plain WebGL 1 and asks for no extension: enabling every one the browser
    // offers (emscripten's default) took a phone about 46 ms of its start-up.
    attributes.enableExtensionsByDefault = EM_FALSE;
    // Smoothed edges cost four samples a pixel: in chromium's software WebGL they took a 60 fps
    // page to 15-20 fps at two device pixels a CSS pixel. On such dense screens the jagged edges
    // are too fine to see, so only coarser ones get them.
    attributes.antialias = emscripten_get_device_pixel_ratio() < 2 ? EM_TRUE : EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector_.c_str(), &attributes);
    if (context <= 0) throw std::runtime_error("this browser gives the page no WebGL");
    emscripten_webgl_make_context_current(context);
    darts_web_listen();

    // Hidden, the game stands still: no frames, no sound. Shown again, it goes on from where it
    // was, with a short first frame.
    emscripten_set_visibilitychange_callback(this, EM_FALSE,
                                             [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
                                                 static_cast<WebBackend*>(self)->setHidden(e->hidden != 0);
                                                 return EM_FALSE;
                                             });
    fitToPage();
}

void WebBackend::setHidden(bool hidden) {
    darts_audio_pause(hidden ? 1 : 0);
    if (hidden) {
        emscripten_pause_main_loop();
    } else {
        clock_.restart();
        emscripten_resume_main_loop();
    }
}

void WebBackend::fitToPage() {
    emscripten_get_element_css_size(selector_.c_str(), &cssWidth_, &cssHeight_);
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), maxPixelRatio);
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(selector_.c_str(), w, h);
        width_ = w;
        height_ = h;
    }
}

bool WebBackend::pollEvents(std::vector<InputEvent>& events) {
    fitToPage();
    // Page points (CSS pixels from the canvas's top left, fractions kept) to drawing-buffer
    // pixels with the origin at the bottom left.
    const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1, sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1;
    float batch[3 * inputBatch];
    for (int n; (n = darts_web_take_input(batch, inputBatch)) > 0;) {
        for (int i = 0; i < n; ++i) {
            const auto type = batch[3 * i] == 0 ? InputEvent::Type::Press : InputEvent::Type::Release;
            events.push_back(
                {type, static_cast<float>(batch[3 * i + 1] * sx), static_cast<float>(height_ - batch[3 * i + 2] * sy)});
        }
    }
    return true;
}

float WebBackend::frameTime() { return clock_.tick(emscripten_get_now() / 1000.0); }

void WebBackend::setKeyboardTargets(const std::vector<Rect>& screenRects) {
    const auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (std::equal(screenRects.begin(), screenRects.end(), targets_.begin(), targets_.end(), same)) return;
    targets_ = screenRects;
    std::vector<float> flat;
    for (const Rect& r : targets_) flat.insert(flat.end(), {r.x, r.y, r.width, r.height});
    darts_web_set_targets(flat.data(), static_cast<int>(targets_.size()));
}

void WebBackend::announce(const std::string& text) { darts_web_announce(text.c_str()); }

// ---- Audio ------------------------------------------------------------------------------------

WebAudio::WebAudio(AudioMixer& mixer) : mixer_(mixer), open_(darts_audio_open() != 0) {}

void WebAudio::pump() {
    if (!open_) return;
    const int frames = darts_audio_wanted(sampleRate);
    if (frames <= 0) return;
    mix_.assign(size_t(frames), 0.0f);
    mixer_.mix(mix_.data(), frames, sampleRate);
    for (float& s : mix_) s = std::clamp(s, -1.0f, 1.0f);
    darts_audio_queue(mix_.data(), frames, sampleRate);
}

}  // namespace engine::web
