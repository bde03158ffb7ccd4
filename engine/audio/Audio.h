// Sound clips, the audio source component, and the mixer a platform's audio device plays from.
#pragma once

#include "engine/core/Current.h"
#include "engine/core/Object.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace engine {

class AudioClip final : public Object {
public:
    AudioClip(std::string name, int sampleRate, std::vector<float> samples)
        : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)) {}

    const std::string& name() const override { return name_; }
    int sampleRate() const { return sampleRate_; }
    const std::vector<float>& samples() const { return samples_; }  // mono, -1..1
    double length() const { return sampleRate_ > 0 ? double(samples_.size()) / sampleRate_ : 0; }

private:
    std::string name_;
    int sampleRate_;
    std::vector<float> samples_;
};

class AudioSource final : public Component {
public:
    const char* typeName() const override { return "AudioSource"; }

    float volume = 1;
    // Plays the clip once, over whatever this source is already playing.
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale = 1);
};

// The current one is the mixer PlayOneShot plays on: the running frame's.
class AudioMixer : public CurrentInstance<AudioMixer> {
public:
    void play(const AudioClip& clip, float volume);
    // Names of the clips started since the last call, in order: the newest 1024 of them. Only
    // the headless driver's `state` asks; the window and the browser never do, and a game left
    // running for days keeps no more than these.
    static constexpr size_t maxPlayedKept = 1024;
    std::vector<std::string> takePlayed();
    // Adds the playing voices into `out` (mono) at the device's sample rate and advances them.
    void mix(float* out, int frames, int sampleRate);
    // The game clock moved on by `seconds` (every frame). Voices a device never played are
    // dropped once their clip's length has passed, so a game without a sound device (headless,
    // or no sound card) does not keep every sound it ever started.
    void advance(double seconds);
    int activeVoices() const { return static_cast<int>(voices_.size()); }

private:
    struct Voice {
        const AudioClip* clip;
        double position;  // in clip samples
        float volume;
        double age = 0;  // seconds of game time since it started
    };
    // Once a device has pulled samples, the device decides when a voice ends; the clock only
    // drops voices it has left far behind (a stalled device).
    bool devicePulls_ = false;
    std::vector<Voice> voices_;
    std::deque<std::string> played_;
};

}  // namespace engine
