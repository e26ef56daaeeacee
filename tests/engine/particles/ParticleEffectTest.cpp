/*
 * Plays one particle effect in a small level and checks its life cycle: burst, ageing, looping,
 * stopping and switching off. Fx owns a seeded runtime and loads a level whose single object
 * carries the effect, so each test passes only the fields it cares about. Tests then call Play or
 * Stop and advance whole frames between checks.
 */
#include "engine/particles/ParticleEffect.h"
#include "engine/particles/ParticlesModule.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using nlohmann::json;

// Takes the effect by value so the type can be added to it. The object stands at (0, 1, 0), where
// the burst test expects new particles.
json Level(json effect) {
    effect["type"] = "ParticleEffect";
    return {{"format", 1},
            {"scene", "Particles"},
            {"objects", json::array({{{"id", 1}, {"name", "Fx"}, {"position", {0, 1, 0}}, {"components", json::array({effect})}}})}};
}

struct Fx {
    // The seed goes to the runtime before anything loads, and the component type is registered
    // before the level names it.
    explicit Fx(json effect, std::uint64_t seed = 1) : t(seed) {
        RegisterParticleComponents(t.runtime.registry());
        t.LoadLevel(Level(std::move(effect)));
    }
    ParticleEffect& effect() { return *t.scene().FindByName("Fx")->GetComponent<ParticleEffect>(); }
    TestRuntime t;
};

TEST(ParticleEffect, BurstPlaysUntilItsLastParticleDies) {
    // Zero jitter gives all 12 particles the same 0.5 s life, so the end can be checked to the
    // frame.
    Fx fx({{"count", 12}, {"lifetime", 0.5}, {"lifetimeJitter", 0}, {"speed", 3}, {"gravity", 10}});
    EXPECT_FALSE(fx.effect().isPlaying());
    fx.effect().Play();
    EXPECT_TRUE(fx.effect().isPlaying());
    ASSERT_EQ(fx.effect().particles().size(), 12u);
    // No frame has run yet: Play throws the burst at once, from the object's position.
    for (const Particle& p : fx.effect().particles()) EXPECT_EQ(p.position, Vec3(0, 1, 0));

    fx.t.Frames(10);
    for (const Particle& p : fx.effect().particles()) {
        EXPECT_NE(p.position, Vec3(0, 1, 0));
        EXPECT_LT(p.velocity.y, 3.0f) << "gravity pulls";
        EXPECT_LT(fx.effect().ColorOf(p).a, 1.0f) << "fading with age";
    }
    // 10 + 19 = 29 frames, one short of the 30 that make 0.5 s at 60 frames a second.
    fx.t.Frames(19);
    EXPECT_TRUE(fx.effect().isPlaying());
    fx.t.Frames(1);
    EXPECT_FALSE(fx.effect().isPlaying()) << "0.5 s after the burst";
    EXPECT_TRUE(fx.effect().particles().empty());
}

TEST(ParticleEffect, SameSeedSamePicture) {
    Fx a({{"count", 8}, {"spread", 180}}, 7);
    Fx b({{"count", 8}, {"spread", 180}}, 7);
    a.effect().Play();
    b.effect().Play();
    a.t.Frames(20);
    b.t.Frames(20);
    // Fatal on a mismatch, since the loop indexes both lists by the first one's size.
    ASSERT_EQ(a.effect().particles().size(), b.effect().particles().size());
    for (std::size_t i = 0; i < a.effect().particles().size(); ++i)
        EXPECT_EQ(a.effect().particles()[i].position, b.effect().particles()[i].position);
}

TEST(ParticleEffect, StopAndDeactivationClearALoopingEffect) {
    Fx fx({{"count", 10}, {"lifetime", 0.5}, {"loop", true}, {"playOnEnable", true}});
    EXPECT_TRUE(fx.effect().isPlaying()) << "played when its object was switched on";
    // Two seconds is four lifetimes, so particles alive now cannot come from the first burst.
    fx.t.Frames(120);
    EXPECT_TRUE(fx.effect().isPlaying()) << "a loop keeps throwing";
    EXPECT_GT(fx.effect().particles().size(), 5u);
    fx.effect().Stop();
    EXPECT_FALSE(fx.effect().isPlaying());

    fx.effect().Play();
    fx.t.scene().FindByName("Fx")->SetActive(false);
    EXPECT_FALSE(fx.effect().isPlaying());
    // Play on an inactive object must be ignored, not remembered as playing.
    fx.effect().Play();
    EXPECT_FALSE(fx.effect().isPlaying()) << "an inactive effect shows nothing";
}

}  // namespace
}  // namespace eng::test
