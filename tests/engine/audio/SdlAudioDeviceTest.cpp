#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudioDevice.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace eng::test {
namespace {

// SDL picks its driver from the environment; a name it does not know makes it fail the way
// a machine without sound does.
TEST(SdlAudioDevice, FallsBackToTheNullDeviceWithAWarning) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TestRuntime t;
    AudioDevice& device = InstallSdlAudioDevice(t.runtime);
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(dynamic_cast<NullAudioDevice*>(&device), nullptr);
    EXPECT_EQ(&AudioDevice::Of(t.runtime), &device);
    ASSERT_FALSE(t.log().entries().empty());
    EXPECT_EQ(t.log().entries().back().level, LogLevel::Warning);
}

// SDL's "dummy" driver consumes audio on its own thread in real time without any hardware,
// so the real device, its callback and its lock are exercised on any machine.
TEST(SdlAudioDevice, PlaysAOneShotToItsEndOnTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestRuntime t;
    AudioDevice& device = InstallSdlAudioDevice(t.runtime);
    ::unsetenv("SDL_AUDIODRIVER");
    if (dynamic_cast<NullAudioDevice*>(&device)) GTEST_SKIP() << "this SDL build has no dummy audio driver";

    SceneObject& o = t.scene().CreateObject("Cue");
    auto& clip = o.AddComponent<AudioClip>();
    clip.recipe.length = 0.05f;
    auto& source = o.AddComponent<AudioSource>();
    source.clip = clip.RefAs<AudioClip>();
    source.PlayOneShot();
    ASSERT_EQ(device.voiceCount(), 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device.voiceCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        t.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(device.voiceCount(), 0u);
}

}  // namespace
}  // namespace eng::test
