#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/System.h"

#include <cstdint>
#include <vector>

namespace eng {

struct Particle {
    Vec3 position{0, 0, 0};  // world space: a burst stays where it was thrown
    Vec3 velocity{0, 0, 0};  // [Units: m/s]
    // Seconds in double, so a long-lived particle dies in the frame its time is up.
    double age = 0;          // [Units: s]
    double lifetime = 1;     // [Units: s]
    std::uint64_t bornFrame = 0;  // like every timer, a particle starts ageing in the next frame
};

// A burst of small billboards thrown from the object's position. Play() throws `count`
// particles in random directions within `spread` degrees of the object's up axis; they fall
// with `gravity` and vanish after their lifetime. With `loop` the effect keeps throwing
// `count` particles per `lifetime` until Stop(). Directions and speeds come from the run's
// random source, so a seed gives the same picture every run. Deactivating the object clears
// the effect.
class ParticleEffect : public Component {
public:
    int count = 20;             // [Limit: >= 0] particles per burst
    float lifetime = 1;         // [Units: s] [Limit: > 0]
    float lifetimeJitter = 0.2f;  // [Units: fraction of lifetime] each particle lives up to this much less [Limit: 0 .. 1]
    float speed = 4;            // [Units: m/s] [Limit: >= 0]
    float speedJitter = 0.3f;   // [Units: fraction of speed] each particle is up to this much slower [Limit: 0 .. 1]
    float spread = 45;          // [Units: degrees] half-angle of the cone around local up; 180 throws every way [Limit: 0 .. 180]
    float size = 0.2f;          // [Units: m] billboard width at birth [Limit: >= 0]
    float endSize = 0;          // [Units: m] width at death; the renderer interpolates [Limit: >= 0]
    Vec4 color{1, 1, 1, 1};     // RGBA at birth; alpha fades to 0 over the life
    float gravity = 9.81f;      // [Units: m/s²] pull along world -Y (negative lifts)
    bool loop = false;
    bool playOnEnable = false;  // starts each time the object is switched on

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;
    void OnDisable() override;

    void Play();
    // Stops throwing and clears every particle at once.
    void Stop();
    // Stops throwing; particles already out live their lives.
    void StopEmitting() { emitting_ = false; }
    // True from Play() until the last particle has died (and, looping, until stopped).
    bool isPlaying() const { return emitting_ || !particles_.empty(); }

    const std::vector<Particle>& particles() const { return particles_; }
    // Interpolated look of one particle, for the renderer.
    float SizeOf(const Particle& p) const;
    Vec4 ColorOf(const Particle& p) const;

    // Loop step 7, from ParticleSimulation.
    void Simulate(double dt);

private:
    void Emit(int n);

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emitDebt_ = 0;  // looping: particles owed but not yet thrown
};

// Advances every effect in loop step 7.
class ParticleSimulation : public System {
public:
    using System::System;
    SystemOrder order() const override { return SystemOrder::Particles; }
    void OnAnimate() override;
};

}  // namespace eng
