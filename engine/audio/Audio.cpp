/*
 * Starts clips as voices, adds them into a device's buffer and drops them when they end.
 * PlayOneShot hands the clip to the current mixer; after that a voice ends either in mix, when its
 * samples run out, or in advance, by game time. The first call of mix switches advance to its
 * longer limit for good.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <iterator>

namespace engine {

Ref<AudioSource> Component::audio() const { return gameObject()->GetComponent<AudioSource>(); }

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) {
    const AudioClip& c = *clip;  // a missing clip is a null-reference error
    AudioMixer::current().play(c, static_cast<float>(double(volume) * volumeScale));
}

void AudioMixer::play(const AudioClip& clip, float volume) {
    if (played_.size() >= maxPlayedKept) played_.pop_front();
    played_.push_back(clip.name());
    // The voice holds a bare pointer, so the clip must outlive it.
    voices_.push_back({&clip, 0.0, volume});
}

std::vector<std::string> AudioMixer::takePlayed() {
    std::vector<std::string> out(std::make_move_iterator(played_.begin()), std::make_move_iterator(played_.end()));
    played_.clear();
    return out;
}

void AudioMixer::mix(float* out, int frames, int sampleRate) {
    devicePulls_ = true;
    for (Voice& v : voices_) {
        const auto& samples = v.clip->samples();
        // A 22050 Hz clip on a 44100 Hz device steps by 0.5, so each sample is used twice, without
        // interpolation.
        const double step = double(v.clip->sampleRate()) / sampleRate;
        for (int i = 0; i < frames; ++i) {
            const auto index = static_cast<size_t>(v.position);
            if (index >= samples.size()) break;
            out[i] += samples[index] * v.volume;
            v.position += step;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return v.position >= double(v.clip->samples().size()); });
}

}  // namespace engine

namespace engine {

void AudioMixer::advance(double seconds) {
    // A device fills its buffer ahead of the clock; a second's grace covers any buffer size.
    const double grace = devicePulls_ ? 1.0 : 0.0;
    for (Voice& v : voices_) v.age += seconds;
    // A half-second clip goes at age 0.5 without a device, at 1.5 with one.
    std::erase_if(voices_, [grace](const Voice& v) { return v.age >= v.clip->length() + grace; });
}

}  // namespace engine
