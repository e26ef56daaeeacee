/*
 * Builds small navigation levels as JSON and runs them frame by frame. The helpers each return one
 * object's JSON, Level wraps a list of them into a level, and the fixture loads that into its own
 * runtime. Component types have to be registered before a level that names them is loaded, which
 * SetUp takes care of. After Load a test looks objects up by name, advances with RunUntil and asks
 * the navigation world or the agent what came of it.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ShapeProvider.h"
#include "engine/core/FieldBinder.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavModifier.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavigationModule.h"
#include "engine/navigation/NavigationWorld.h"
#include "tests/common/TestRuntime.h"

namespace eng::test {

// Stands in for the colliders and render shapes that give real objects their shape.
class TestBox : public Component, public ShapeProvider {
public:
    Vec3 size{1, 1, 1};
    ShapeDesc LocalShape() const override { return ShapeDesc{ShapeDesc::Kind::Box, Vec3(0, 0, 0), size}; }
    void Fields(FieldBinder& b) override { b.Field("size", size); }
};

using Json = nlohmann::json;

inline Json Vec(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Square ground with its top at y = 0, shaped by a TestBox.
inline Json Ground(int id, float size = 20.0f) {
    // The box is 1 thick and centred at y = -0.5, which puts its top at -0.5 + 0.5 = 0. The
    // default size of 20 covers -10 to 10 in x and z.
    return {{"id", id}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
            {"components", {{{"type", "TestBox"}, {"size", {size, 1, size}}}, {{"type", "NavModifier"}, {"area", "Walkable"}}}}};
}

inline Json SurfaceObject(int id) {
    return {{"id", id}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}};
}

// An obstacle box of its own (NavModifier size) standing on the ground.
inline Json Wall(int id, const std::string& name, const Vec3& position, const Vec3& size, bool active = true) {
    return {{"id", id}, {"name", name}, {"active", active}, {"position", Vec(position)},
            {"components", {{{"type", "NavModifier"}, {"area", "Obstacle"}, {"size", Vec(size)}}}}};
}

inline Json AgentObject(int id, const std::string& name, const Vec3& position, Json fields = Json::object()) {
    Json agent = {{"type", "NavAgent"}};
    // Merged after the type is set, so a key given in `fields` wins over one already there.
    agent.update(fields);
    // The explicit array keeps a single component a list; braces around one JSON value may just
    // copy it, depending on the compiler.
    return {{"id", id}, {"name", name}, {"position", Vec(position)}, {"components", Json::array({agent})}};
}

inline Json Level(std::vector<Json> objects) {
    return {{"format", 1}, {"scene", "Nav"}, {"objects", Json(std::move(objects))}};
}

inline void RegisterNavTypes(Runtime& runtime) {
    RegisterNavigationComponents(runtime.registry());
    runtime.registry().Add<TestBox>("TestBox");
}

class NavFixture : public ::testing::Test {
public:
    static bool Arrived(const NavAgent& a) {
        // An agent off the mesh or still waiting for its path has not arrived, however short its
        // remaining distance reads. Standing exactly at the stopping distance counts.
        return a.isOnNavMesh() && !a.pathPending() && a.remainingDistance() <= a.stoppingDistance;
    }

protected:
    void SetUp() override { RegisterNavTypes(t.runtime); }

    void Load(std::vector<Json> objects) { t.LoadLevel(Level(std::move(objects))); }
    SceneObject& Object(const std::string& name) {
        SceneObject* o = t.scene().FindByName(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    NavAgent& Agent(const std::string& name) { return *Object(name).GetComponent<NavAgent>(); }
    NavigationWorld& world() { return t.runtime.System<NavigationWorld>(); }

    // Frames until `done` holds (tested after each frame); the frames run, or -1.
    int RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        // Counts from 1 because a frame runs before the first test: a condition that already holds
        // gives 1, not 0.
        for (int i = 1; i <= maxFrames; ++i) {
            t.Frames(1);
            if (done()) return i;
        }
        return -1;
    }
    // The point found is dropped; only its existence within `within` of p matters. The small
    // default keeps nearby mesh from answering for a blocked spot.
    bool Walkable(const Vec3& p, float within = 0.05f) {
        Vec3 hit;
        return world().SamplePosition(p, within, hit);
    }

    TestRuntime t;
};

}  // namespace eng::test
