/*
 * Throws bursts of particles, moves and ages them, and removes the expired ones. Play emits a
 * burst at once; after that OnAnimate passes the frame's time to each enabled, playing effect,
 * whose Simulate moves the particles, erases the dead and, while looping, emits new ones. The
 * particle list, the emitting flag and the fractional debt carry the state from frame to frame.
 */
#include "engine/particles/ParticleEffect.h"

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>

namespace eng {

void ParticleEffect::Fields(FieldBinder& b) {
    b.Field("count", count);
    b.Field("lifetime", lifetime);
    b.Field("lifetimeJitter", lifetimeJitter);
    b.Field("speed", speed);
    b.Field("speedJitter", speedJitter);
    b.Field("spread", spread);
    b.Field("size", size);
    b.Field("endSize", endSize);
    b.Field("color", color);
    b.Field("gravity", gravity);
    b.Field("loop", loop);
    b.Field("playOnEnable", playOnEnable);
    b.Operation("Play", [this] { Play(); });
    b.Operation("Stop", [this] { Stop(); });
}

void ParticleEffect::Validate(LevelCheck& c) const {
    c.Require(count >= 0, "count", "a count >= 0");
    c.Require(lifetime > 0, "lifetime", "a lifetime > 0 seconds");
    c.Require(lifetimeJitter >= 0 && lifetimeJitter <= 1, "lifetimeJitter", "a fraction in 0 .. 1");
    c.Require(speed >= 0, "speed", "a speed >= 0");
    c.Require(speedJitter >= 0 && speedJitter <= 1, "speedJitter", "a fraction in 0 .. 1");
    c.Require(spread >= 0 && spread <= 180, "spread", "an angle in 0 .. 180 degrees");
    // One check covers two fields, so the name reported is the one at fault: size if it is
    // negative, otherwise endSize.
    c.Require(size >= 0 && endSize >= 0, size >= 0 ? "endSize" : "size", "a size >= 0");
}

void ParticleEffect::OnEnable() {
    // Made here so step 7 reaches the effect however it came to exist.
    runtime().System<ParticleSimulation>();
    if (playOnEnable) Play();
}

void ParticleEffect::OnDisable() { Stop(); }

void ParticleEffect::Play() {
    // An effect on an inactive object shows nothing, as the renderer would not draw it.
    if (!object().activeInScene()) return;
    runtime().System<ParticleSimulation>();
    emitting_ = loop;
    // Particles of an earlier Play are not cleared here, so a second call adds its burst to those
    // still alive.
    emitDebt_ = 0;
    Emit(count);
}

void ParticleEffect::Stop() {
    emitting_ = false;
    emitDebt_ = 0;
    particles_.clear();
}

void ParticleEffect::Emit(int n) {
    Random& rng = random();
    const Vec3 origin = transform().position();
    const Quat rot = transform().rotation();
    const float maxTilt = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap: cos(tilt) uniform between cos(maxTilt) and 1.
        const float cosTilt = rng.Range(std::cos(maxTilt), 1.0f);
        // Rounding could push the difference slightly below zero, and the root of that would be
        // NaN.
        const float sinTilt = std::sqrt(std::max(0.0f, 1 - cosTilt * cosTilt));
        const float turn = rng.Range(0.0f, glm::two_pi<float>());
        const Vec3 localDir{sinTilt * std::cos(turn), cosTilt, sinTilt * std::sin(turn)};
        Particle p;
        p.bornFrame = time().frameCount();
        p.position = origin;
        // Jitter only slows: speed 4 with jitter 0.3 gives 2.8 to 4 m/s.
        p.velocity = rot * localDir * (speed * (1 - rng.Range(0.0f, speedJitter)));
        p.lifetime = lifetime * (1 - rng.Range(0.0f, lifetimeJitter));
        // A full jitter could give a particle no life at all; it still shows for an instant.
        p.lifetime = std::max(p.lifetime, 1e-3);
        particles_.push_back(p);
    }
}

void ParticleEffect::Simulate(double dt) {
    const std::uint64_t frame = time().frameCount();
    for (Particle& p : particles_) {
        // A burst thrown earlier in this frame must not age by time that passed before it existed.
        if (p.bornFrame == frame) continue;
        p.age += dt;
        const float step = static_cast<float>(dt);
        // Velocity changes before position, so the step already moves with the new speed.
        p.velocity.y -= gravity * step;
        p.position += p.velocity * step;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime - Time::kTolerance; });
    if (emitting_) {
        // Whole particles are thrown and the fraction is kept, otherwise short frames would never
        // emit. With count 20, lifetime 1 and dt 0.016 each frame owes 0.32; the fourth reaches
        // 1.28, throws one and keeps 0.28. The division relies on the lifetime > 0 that Validate
        // demands.
        emitDebt_ += static_cast<float>(count * dt / lifetime);
        const int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
}

float ParticleEffect::SizeOf(const Particle& p) const {
    // Emit keeps each lifetime at 1 ms or more, so this ratio is defined for its particles.
    const float t = static_cast<float>(std::clamp(p.age / p.lifetime, 0.0, 1.0));
    return size + (endSize - size) * t;
}

Vec4 ParticleEffect::ColorOf(const Particle& p) const {
    const float t = static_cast<float>(std::clamp(p.age / p.lifetime, 0.0, 1.0));
    return {color.r, color.g, color.b, color.a * (1 - t)};
}

void ParticleSimulation::OnAnimate() {
    const double dt = runtime().time().delta();
    for (ParticleEffect* e : runtime().scene().FindAll<ParticleEffect>())
        if (e->isActiveAndEnabled() && e->isPlaying()) e->Simulate(dt);
}

}  // namespace eng
