#pragma once

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace eng::test {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Writes "<object>:<Enter|Stay|Leave|Collide>:<other collider's object>" for every physics
// notification; the optional actions run inside them so a test can switch things off at
// exactly that point.
class Listener : public Component {
public:
    std::function<void(Listener&, Collider&)> onEnter, onStay, onLeave;
    std::function<void(Listener&, Collision&)> onCollide;
    std::vector<Collision> collisions;

    void OnBodyEnter(Collider& other) override { Note("Enter", other, onEnter); }
    void OnBodyStay(Collider& other) override { Note("Stay", other, onStay); }
    void OnBodyLeave(Collider& other) override { Note("Leave", other, onLeave); }
    void OnCollide(Collision& c) override {
        // Keeps a copy so a test can check normals, points and velocities once the steps are over.
        collisions.push_back(c);
        runtime().System<Journal>().Write(object().name() + ":Collide:" + c.other->object().name());
        if (onCollide) onCollide(*this, c);
    }

private:
    // The line is written before the action runs, so an action that switches something off still
    // leaves its own notification in the journal. Zone touched by Walker gives
    // "Zone:Enter:Walker".
    void Note(const char* what, Collider& other, const std::function<void(Listener&, Collider&)>& action) {
        runtime().System<Journal>().Write(object().name() + ":" + what + ":" + other.object().name());
        if (action) action(*this, other);
    }
};

// Calls a function in every OnPhysicsStep, before the world steps.
class StepHook : public Component {
public:
    std::function<void(StepHook&)> fn;
    void OnPhysicsStep() override {
        // With no function set the step passes untouched, so the hook can sit in a level before
        // the test fills it in.
        if (fn) fn(*this);
    }
};

// --- level data, kept short ---

inline json Vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

inline json Box(const Vec3& size, bool trigger = false, const Vec3& center = Vec3(0)) {
    return {{"type", "BoxCollider"}, {"size", Vec(size)}, {"isTrigger", trigger}, {"center", Vec(center)}};
}
inline json Sphere(float radius, bool trigger = false) {
    return {{"type", "SphereCollider"}, {"radius", radius}, {"isTrigger", trigger}};
}
// The height includes the round ends: 1.8 high with its centre at y = 0.9 reaches down to the
// object's origin, so an object at y = 0 stands on a floor whose top is 0.
inline json Capsule(float radius, float height, const Vec3& center = Vec3(0)) {
    return {{"type", "CapsuleCollider"}, {"radius", radius}, {"height", height}, {"center", Vec(center)}};
}
inline json Kinematic() { return {{"type", "RigidBody"}, {"isKinematic", true}}; }
inline json Dynamic(bool gravity = true) { return {{"type", "RigidBody"}, {"useGravity", gravity}}; }
inline json Listen() { return {{"type", "Listener"}}; }

// Lists are vectors, not json: `{Box(...)}` as a json is a one-element array to GCC but a copy
// of the box to Clang, while a vector is a list on both.
inline json Obj(int id, const std::string& name, const Vec3& position, const std::vector<json>& components,
                const std::vector<json>& children = {}) {
    return {{"id", id}, {"name", name}, {"position", Vec(position)}, {"components", components},
            {"children", children}};
}

inline json Level(const std::vector<json>& objects) { return {{"format", 1}, {"scene", "Physics"}, {"objects", objects}}; }

// A runtime with the physics types registered, stepped one fixed step per frame.
class PhysicsFixture : public ::testing::Test {
protected:
    // [Units: s] Frames of exactly one fixed step, so each Step() is one world step.
    static constexpr double kStep = 0.02;

    // Registers in the constructor rather than in SetUp, so a fixture that a test creates by hand,
    // without the framework calling SetUp, can load levels too.
    PhysicsFixture() {
        RegisterPhysicsComponents(t.runtime.registry());
        t.runtime.registry().Add<Listener>("Listener");
        t.runtime.registry().Add<StepHook>("StepHook");
    }

    void Load(const std::vector<json>& objects) { t.LoadLevel(Level(objects)); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) t.runtime.RunFrame(kStep);
    }

    SceneObject& Find(const std::string& name) {
        SceneObject* o = t.scene().FindByName(name);
        // Throws because the fatal assertions only work in functions returning void. The framework
        // reports the exception as a failure, with the missing name in it.
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    // The reference points into the loaded scene, so it is good only while that component exists.
    template <class T>
    T& Get(const std::string& name) {
        T* c = Find(name).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + name);
        return *c;
    }
    // Journal lines written since the last call.
    Lines Take() {
        Lines out = std::move(journal().lines);
        // A moved-from vector is valid but its contents are unspecified; clearing it makes sure
        // the next call starts from nothing.
        journal().lines.clear();
        return out;
    }
    Journal& journal() { return t.runtime.System<Journal>(); }
    PhysicsWorld& world() { return t.runtime.System<PhysicsWorld>(); }

    // Belongs to the fixture object, so each test, or each fixture made by hand, has a world of
    // its own.
    TestRuntime t;
};

}  // namespace eng::test
