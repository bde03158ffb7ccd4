// The mixer the audio device plays from: one-shot clips overlap, play at their own pitch on a
// device of another sample rate, and end.
#include "engine/audio/Audio.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::AudioClip;
using engine::AudioMixer;

TEST(AudioMixer, OverlappingOneShotsAddUpAndEndWithTheirClips) {
    const AudioClip low("low", 100, std::vector<float>(4, 0.25f));
    const AudioClip high("high", 100, std::vector<float>(2, 0.5f));
    AudioMixer mixer;
    mixer.play(low, 1);
    mixer.play(high, 0.5f);
    EXPECT_EQ(mixer.takePlayed(), (std::vector<std::string>{"low", "high"}));
    EXPECT_TRUE(mixer.takePlayed().empty());

    std::vector<float> out(6, 0);
    mixer.mix(out.data(), 6, 100);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.25f, 0.25f, 0, 0}));
    EXPECT_EQ(mixer.activeVoices(), 0);
}

// The window and the browser never ask which sounds were played: the list keeps the newest 1024
// names however long the game runs.
TEST(AudioMixer, ThePlayedListKeepsTheNewestThousandTwentyFour) {
    std::vector<AudioClip> clips;
    for (int i = 0; i < 5000; ++i) clips.emplace_back("c" + std::to_string(i), 100, std::vector<float>(1, 0.f));
    AudioMixer mixer;
    for (const AudioClip& clip : clips) {
        mixer.play(clip, 1);
        mixer.advance(1);  // each clip is over before the next starts
    }
    const std::vector<std::string> played = mixer.takePlayed();
    ASSERT_EQ(played.size(), 1024u);
    EXPECT_EQ(played.front(), "c3976");  // 5000 - 1024
    EXPECT_EQ(played.back(), "c4999");
    EXPECT_EQ(mixer.activeVoices(), 0);
    EXPECT_TRUE(mixer.takePlayed().empty());
}

TEST(AudioMixer, AClipKeepsItsPitchOnADeviceOfAnotherRate) {
    // A clip of 4 samples at 100 Hz lasts 40 ms: 8 samples on a 200 Hz device.
    const AudioClip ramp("ramp", 100, {0.1f, 0.2f, 0.3f, 0.4f});
    AudioMixer mixer;
    mixer.play(ramp, 1);
    std::vector<float> first(5, 0), rest(5, 0);
    mixer.mix(first.data(), 5, 200);  // a voice carries on across device buffers
    EXPECT_EQ(mixer.activeVoices(), 1);
    mixer.mix(rest.data(), 5, 200);
    EXPECT_EQ(first, (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0.3f}));
    EXPECT_EQ(rest, (std::vector<float>{0.3f, 0.4f, 0.4f, 0, 0}));
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(AudioMixer, WithoutADeviceVoicesEndWithTheirClipsOnTheGameClock) {
    // 100 samples at 1000 Hz: 0.1 s. No device ever pulls samples, as in a headless game.
    const AudioClip blip("blip", 1000, std::vector<float>(100, 0.5f));
    AudioMixer mixer;
    for (int i = 0; i < 1000; ++i) {
        mixer.play(blip, 1);
        mixer.advance(1.0 / 60);
        ASSERT_LE(mixer.activeVoices(), 7) << "after " << i + 1 << " frames";  // 0.1 s is six frames
    }
    mixer.advance(0.1);
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(AudioMixer, WithADeviceTheClockDoesNotCutAVoiceTheDeviceIsStillPlaying) {
    const AudioClip blip("blip", 100, std::vector<float>(10, 0.5f));  // 0.1 s
    AudioMixer mixer;
    std::vector<float> out(4, 0);
    mixer.mix(out.data(), 4, 100);  // the device is there
    mixer.play(blip, 1);
    mixer.advance(0.5);  // the game runs ahead of the device's buffer
    EXPECT_EQ(mixer.activeVoices(), 1);
    mixer.mix(out.data(), 4, 100);
    EXPECT_EQ(out, (std::vector<float>(4, 0.5f)));
    mixer.advance(1.0);  // a device that stopped pulling does not keep it for ever
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(AudioMixer, AHeadlessGameKeepsNoVoiceAfterItsSoundHasPlayed) {
    // The real game with no sound device: the leg's start sound ends with its clip's length.
    testing_support::TestGame t;
    t.startLeg(501);
    const engine::Ref<engine::AudioClip> start = t.mc().sounds().startSound;
    ASSERT_TRUE(start);
    ASSERT_GE(t.runtime().audio().activeVoices(), 1);
    const int frames = static_cast<int>(start->length() * 60) + 2;
    t.driver().frames(frames);
    EXPECT_EQ(t.runtime().audio().activeVoices(), 0) << "after " << frames << " frames of 1/60 s";
}

}  // namespace
