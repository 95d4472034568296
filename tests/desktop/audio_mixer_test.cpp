// The window's mixer over the shipped sounds, on SDL's silent driver, and without any device.
#include "desktop/audio_mixer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

using bravada::desktop::AudioMixer;

TEST(AudioMixer, LoadsEveryShippedEffectAndNamesAnUnknownOneOnce) {
    // SDL reads this variable when its audio starts, so it has to be set before the mixer opens.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    auto mixer = AudioMixer::open(std::string(BRAVADA_CONTENT_DIR) + "/Sounds");
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->effectCount(), 10);
    testing_support::LogCapture log;
    for (const char* e :
         {"button", "recruit", "gate_good", "gate_bad", "coin", "wall", "punch", "flight", "win", "lose"})
        mixer->Play(e);
    mixer->SetMuted(true);
    mixer->Play("coin");
    mixer->SetMuted(false);
    // The ten known names, and a play while muted, must leave the log empty, or the count below
    // would be off.
    EXPECT_TRUE(log.lines.empty());
    mixer->Play("nothing");
    mixer->Play("nothing");
    // Two plays of one unknown name give a single line.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(AudioMixer, WithoutADeviceTheGameGoesOnSilently) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no-such-driver", 1), 0);
    testing_support::LogCapture log;
    EXPECT_EQ(AudioMixer::open(std::string(BRAVADA_CONTENT_DIR) + "/Sounds"), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
    // The environment belongs to the whole process, so the working driver is put back for tests
    // that run later.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
}
