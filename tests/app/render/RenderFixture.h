/*
 * Turns small JSON levels into render frames that tests can inspect. The helpers build object
 * entries, Load wraps them into a level and loads it into the runtime, and Build draws the scene
 * as it stands at that moment. Each Build writes into the same frame member, so a reference kept
 * from an earlier call shows the newer contents.
 */
#pragma once

#include "app/render/RenderFrame.h"
#include "app/render/SceneDraw.h"
#include "game/GameModule.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace app::test {

using nlohmann::json;

inline json Level(json objects) { return {{"format", 1}, {"scene", "Render"}, {"objects", std::move(objects)}}; }

// A camera at the origin looking along +Z, so depth is the z coordinate.
inline json CameraObject(int id = 1) {
    return {{"id", id}, {"name", "Camera"}, {"components", {{{"type", "Camera"}, {"fieldOfView", 60}}}}};
}

// The animator gets a single looping state, which is also its default, so the figure has a pose
// without any input.
inline json Figure(int id, eng::Vec3 at, const std::string& baseState = "Idle") {
    json controller = {{"layers", {{{"name", "Base Layer"}, {"default", baseState}, {"states", {{baseState, {{"loop", true}}}}}}}}};
    return {{"id", id},
            {"name", "Figure" + std::to_string(id)},
            {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", "CharacterLook"}}, {{"type", "Animator"}, {"controller", controller}}}}};
}

// A runtime with every component type a park level can name, and a frame builder.
struct RenderFixture : ::testing::Test {
    eng::test::TestRuntime t;
    RenderFrame frame;

    RenderFixture() {
        // Done in the constructor so that the types are known before any test loads a level.
        game::RegisterAllComponents(t.runtime.registry());
    }

    void Load(json objects) { t.LoadLevel(Level(std::move(objects))); }

    // The view is fixed at 1280 by 720, and tests that check pixel positions rely on it.
    const RenderFrame& Build(MotionSmoother* smoother = nullptr, const GlyphAtlas* atlas = nullptr) {
        SceneDraw draw(smoother, atlas);
        draw.Build(t.runtime, {0, 0, 1280, 720}, frame);
        return frame;
    }

    // The matrix is stored column by column, so elements 12 to 14 are the translation.
    static eng::Vec3 PositionOf(const Instance& i) { return {i.model[12], i.model[13], i.model[14]}; }
    static eng::Vec4 ColorOf(const Instance& i) { return {i.color[0], i.color[1], i.color[2], i.color[3]}; }
};

}  // namespace app::test
