#include "engine/platform/web/WebPlatform.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine::web {

namespace {
constexpr int sampleRate = 22050;
constexpr int bufferFrames = 1024;  // 46 ms a buffer, four queued
}  // namespace

WebBackend::WebBackend(std::string selector, AudioMixer& mixer) : selector_(std::move(selector)), audio_(mixer) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector_.c_str(), &attributes);
    if (context <= 0) throw std::runtime_error("this browser gives the page no WebGL");
    emscripten_webgl_make_context_current(context);

    // Touches begin and end on the canvas; returning true keeps the browser from also sending
    // the mouse events it makes up for touches, and from scrolling or zooming the page. A touch
    // the browser cancels (a system gesture) is no release: it must not aim or throw.
    const auto touch = [](int type, const EmscriptenTouchEvent* e, void* self) -> EM_BOOL {
        auto& canvas = *static_cast<WebBackend*>(self);
        const auto kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? InputEvent::Type::Press : InputEvent::Type::Release;
        for (int i = 0; i < e->numTouches; ++i)
            if (e->touches[i].isChanged) canvas.add(kind, e->touches[i].targetX, e->touches[i].targetY);
        return EM_TRUE;
    };
    emscripten_set_touchstart_callback(selector_.c_str(), this, EM_TRUE, touch);
    emscripten_set_touchend_callback(selector_.c_str(), this, EM_TRUE, touch);
    const auto mouse = [](int type, const EmscriptenMouseEvent* e, void* self) -> EM_BOOL {
        if (e->button != 0) return EM_FALSE;
        static_cast<WebBackend*>(self)->add(
            type == EMSCRIPTEN_EVENT_MOUSEDOWN ? InputEvent::Type::Press : InputEvent::Type::Release, e->targetX,
            e->targetY);
        return EM_TRUE;
    };
    emscripten_set_mousedown_callback(selector_.c_str(), this, EM_TRUE, mouse);
    emscripten_set_mouseup_callback(selector_.c_str(), this, EM_TRUE, mouse);
    fitToPage();
}

void WebBackend::fitToPage() {
    emscripten_get_element_css_size(selector_.c_str(), &cssWidth_, &cssHeight_);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(selector_.c_str(), w, h);
        width_ = w;
        height_ = h;
    }
}

void WebBackend::add(InputEvent::Type type, double cssX, double cssY) {
    // Page coordinates (CSS pixels, origin top left) to drawing-buffer pixels, origin bottom left.
    const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1, sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1;
    events_.push_back({type, static_cast<float>(cssX * sx), static_cast<float>(height_ - cssY * sy)});
}

bool WebBackend::pollEvents(std::vector<InputEvent>& events) {
    fitToPage();
    events.insert(events.end(), events_.begin(), events_.end());
    events_.clear();
    return true;
}

float WebBackend::frameTime() { return clock_.tick(emscripten_get_now() / 1000.0); }

// ---- Audio ------------------------------------------------------------------------------------

WebAudio::WebAudio(AudioMixer& mixer) : mixer_(mixer), mix_(bufferFrames), samples_(bufferFrames) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return;  // no sound on this page; the game plays on silently
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    device_ = device;
    context_ = context;
    alGenSources(1, &source_);
    alGenBuffers(4, buffers_);
    for (unsigned buffer : buffers_) fill(buffer);
    alSourceQueueBuffers(source_, 4, buffers_);
    alSourcePlay(source_);
}

WebAudio::~WebAudio() {
    if (!device_) return;
    alSourceStop(source_);
    alDeleteSources(1, &source_);
    alDeleteBuffers(4, buffers_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

void WebAudio::fill(unsigned buffer) {
    std::fill(mix_.begin(), mix_.end(), 0.0f);
    mixer_.mix(mix_.data(), bufferFrames, sampleRate);
    for (int i = 0; i < bufferFrames; ++i)
        samples_[size_t(i)] = static_cast<short>(std::clamp(mix_[size_t(i)], -1.0f, 1.0f) * 32767);
    alBufferData(buffer, AL_FORMAT_MONO16, samples_.data(), bufferFrames * sizeof(short), sampleRate);
}

void WebAudio::pump() {
    if (!device_) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        fill(buffer);
        alSourceQueueBuffers(source_, 1, &buffer);
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // after an underrun, or once the page may play
}

}  // namespace engine::web
