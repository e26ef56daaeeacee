// What one physics step costs the game thread in a busy park: 200 bodies and 100 trigger
// volumes on a 100 m floor. Each iteration is one frame of exactly one fixed step, so the
// figure is the whole step 2 of the loop: the movers' OnPhysicsStep, the world step, the
// write-back, the overlap tests and the notifications.
//
// The park mix: 150 kinematic capsules walking circles (customers and workers, whose
// transforms navigation writes), 40 dynamic crates knocked about with fresh velocities, and
// 10 player-style capsules walking with MovePosition. The all-walkers case is the worst one
// for the MovePosition sweeps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

using eng::Vec3;

constexpr float kHalfPark = 50.0f;  // [Units: m]
constexpr int kTriggers = 100;
constexpr int kBodies = 200;
// [Units: s] Each benchmark frame is one fixed step.
constexpr double kStep = eng::Time::kDefaultFixedDelta;
// Frames run before timing, so crates have landed and paths are under way.
constexpr int kWarmUpFrames = 100;

// Walks a circle by writing its transform each step, as navigation does for agents.
class Circler : public eng::Component {
public:
    Vec3 centre{0, 0, 0};
    float radius = 3;
    float angularSpeed = 0.5f;  // [Units: rad/s]
    float angle = 0;
    void OnPhysicsStep() override {
        angle += angularSpeed * static_cast<float>(time().delta());
        transform().SetPosition(centre + Vec3(std::cos(angle), 0, std::sin(angle)) * radius);
    }
};

// Walks with MovePosition, turning to a new random heading now and then.
class Walker : public eng::Component {
public:
    Vec3 heading{1, 0, 0};
    int stepsLeft = 0;
    void OnPhysicsStep() override {
        if (--stepsLeft <= 0) {
            const float a = random().Range(0.0f, 6.2831853f);
            heading = Vec3(std::cos(a), 0, std::sin(a));
            stepsLeft = random().Range(20, 80);
        }
        auto* rb = GetComponent<eng::RigidBody>();
        rb->MovePosition(transform().position() + heading * 4.0f * static_cast<float>(time().delta()));
    }
};

// A crate that gets shoved in a random direction now and then.
class Shover : public eng::Component {
public:
    int stepsLeft = 0;
    void OnPhysicsStep() override {
        if (--stepsLeft > 0) return;
        stepsLeft = random().Range(30, 90);
        const float a = random().Range(0.0f, 6.2831853f);
        GetComponent<eng::RigidBody>()->SetVelocity(Vec3(std::cos(a), 0.5f, std::sin(a)) * 5.0f);
    }
};

// An object with components set up before its creation hooks run.
template <class Setup>
eng::SceneObject& Spawn(eng::Runtime& rt, const char* name, const Vec3& at, Setup setup) {
    eng::SceneObject& o = rt.scene().CreateObject(name);
    o.SetActive(false);
    o.transform().SetPosition(at);
    setup(o);
    o.SetActive(true);
    return o;
}

eng::BoxCollider& AddBox(eng::SceneObject& o, const Vec3& size, bool trigger = false) {
    auto& b = o.AddComponent<eng::BoxCollider>();
    b.size = size;
    b.isTrigger = trigger;
    return b;
}

void AddCapsule(eng::SceneObject& o) {
    auto& c = o.AddComponent<eng::CapsuleCollider>();
    c.radius = 0.35f;
    c.height = 1.8f;
    c.center = Vec3(0, 0.9f, 0);
}

eng::RigidBody& AddBody(eng::SceneObject& o, bool kinematic) {
    auto& rb = o.AddComponent<eng::RigidBody>();
    rb.isKinematic = kinematic;
    rb.freezeRotationX = rb.freezeRotationZ = true;
    return rb;
}

std::unique_ptr<eng::Runtime> BuildPark(int circlers, int shovers, int walkers) {
    auto rt = std::make_unique<eng::Runtime>(7);
    Spawn(*rt, "Floor", Vec3(0, -0.5f, 0), [](eng::SceneObject& o) { AddBox(o, Vec3(2 * kHalfPark, 1, 2 * kHalfPark)); });
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side < 2;
        const float offset = (side % 2 ? 1.0f : -1.0f) * kHalfPark;
        Spawn(*rt, "Wall", alongX ? Vec3(0, 1, offset) : Vec3(offset, 1, 0), [&](eng::SceneObject& o) {
            AddBox(o, alongX ? Vec3(2 * kHalfPark, 2, 0.5f) : Vec3(0.5f, 2, 2 * kHalfPark));
        });
    }
    // A 10 × 10 grid of zones sunk a little into the floor, the way pads and piles sit.
    for (int i = 0; i < kTriggers; ++i) {
        const Vec3 at((i % 10 - 4.5f) * 9.0f, 0.9f, (i / 10 - 4.5f) * 9.0f);
        Spawn(*rt, "Zone", at, [](eng::SceneObject& o) { AddBox(o, Vec3(3, 2, 3), true); });
    }
    for (int i = 0; i < circlers; ++i) {
        const Vec3 centre((i % 15 - 7) * 6.0f, 0, (i / 15 - 5) * 8.0f);
        Spawn(*rt, "Customer", centre, [&](eng::SceneObject& o) {
            AddBody(o, true);
            AddCapsule(o);
            auto& c = o.AddComponent<Circler>();
            c.centre = centre;
            c.angle = static_cast<float>(i);
            c.angularSpeed = 0.4f + 0.01f * static_cast<float>(i % 20);
        });
    }
    for (int i = 0; i < shovers; ++i)
        Spawn(*rt, "Crate", Vec3((i % 8 - 4) * 10.0f + 2, 1.0f, (i / 8 - 2) * 10.0f + 2), [](eng::SceneObject& o) {
            AddBody(o, false).bounciness = 0.3f;
            AddBox(o, Vec3(1));
            o.AddComponent<Shover>();
        });
    for (int i = 0; i < walkers; ++i)
        Spawn(*rt, "Player", Vec3((i % 20 - 10) * 4.0f + 1, 0, (i / 20 - 5) * 8.0f + 3), [](eng::SceneObject& o) {
            eng::RigidBody& rb = AddBody(o, false);
            rb.freezeRotationY = true;
            AddCapsule(o);
            o.AddComponent<Walker>();
        });
    rt->RunFrames(kWarmUpFrames, kStep);
    return rt;
}

void RunSteps(benchmark::State& state, int circlers, int shovers, int walkers) {
    auto rt = BuildPark(circlers, shovers, walkers);
    for (auto _ : state) rt->RunFrame(kStep);
    state.counters["bodies"] = static_cast<double>(rt->System<eng::PhysicsWorld>().bodyCount());
    state.counters["colliders"] = static_cast<double>(rt->System<eng::PhysicsWorld>().colliderCount());
}

void BM_PhysicsStepParkMix(benchmark::State& state) { RunSteps(state, 150, 40, 10); }
void BM_PhysicsStepAllWalkers(benchmark::State& state) { RunSteps(state, 0, 0, kBodies); }
void BM_PhysicsStepAllKinematic(benchmark::State& state) { RunSteps(state, kBodies, 0, 0); }

BENCHMARK(BM_PhysicsStepParkMix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepAllWalkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepAllKinematic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
