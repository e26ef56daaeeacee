#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/core/MemoryStore.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/GameModule.h"
#include "game/characters/Player.h"
#include "game/guidance/Compass.h"
#include "game/guidance/TutorialManager.h"
#include "game/progression/OpenArea.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <memory>
#include <string>
#include <vector>

namespace game::test {

// Ids of the price pad test park; a pad takes its id and the five after it.
namespace pads {
inline constexpr int kGround = 1000, kSurface = 1001, kNavManager = 1002, kJoystick = 1010, kPlayerCam = 1011,
                     kTutorialCam1 = 1012, kTutorialCam2 = 1013, kMainCamera = 1014, kTutorialManager = 1015,
                     kCompass = 1016, kCountdown = 1017, kPlayer = 1100;
// Offsets below a pad's id: its world canvas, price label, fill, outline and burst.
inline constexpr int kCanvas = 1, kLabel = 2, kFill = 3, kOutline = 4, kBurst = 5;
}  // namespace pads

// [Units: m] Where the player waits, far from every pad.
inline const eng::Vec3 kOffPads{0, 1, -20};
// [Units: m] The tutorial cameras look down at a place from here.
inline const eng::Vec3 kTourOffset{0, 8, -6};

inline std::string IdRef(int id) { return "#" + std::to_string(id); }

// A pad at `x` on the floor: a 2 m trigger plate with its world canvas (label and fill), the
// pulsing outline and the burst as children.
inline json Pad(int id, float x, int startPrice, bool tutorial = false, bool active = true) {
    using namespace pads;
    json outline = {{"type", "Animator"},
                    {"controller",
                     {{"layers",
                       {{{"name", "Base Layer"},
                         {"states",
                          {{"Pulse",
                            {{"length", 1},
                             {"loop", true},
                             {"motion", {{"scale", {{0, {1, 1, 1}}, {0.5, {1.1, 1, 1.1}}, {1, {1, 1, 1}}}}}}}}}}}}}}}};
    return {{"id", id},
            {"name", "Pad" + std::to_string(id)},
            {"active", active},
            {"position", {x, 0, 0}},
            {"components",
             {{{"type", "BoxCollider"}, {"size", {2, 1, 2}}, {"isTrigger", true}},
              {{"type", "OpenArea"},
               {"startPrice", startPrice},
               {"tutorial", tutorial},
               {"currentPriceText", IdRef(id + kLabel)},
               {"fillImage", IdRef(id + kFill)},
               {"outlineAnimator", IdRef(id + kOutline)},
               {"particle", IdRef(id + kBurst)}}}},
            {"children",
             {{{"id", id + kCanvas},
               {"name", "Canvas"},
               {"position", {0, 0.05, 0}},
               {"components", {{{"type", "Canvas"}, {"mode", "World"}}}},
               {"children",
                {{{"id", id + kLabel}, {"name", "Price"}, {"components", {{{"type", "UIText"}}}}},
                 {{"id", id + kFill}, {"name", "Fill"}, {"components", {{{"type", "UIImage"}, {"fillMethod", "Radial"}}}}}}}},
              {{"id", id + kOutline}, {"name", "Outline"}, {"components", json::array({outline})}},
              {{"id", id + kBurst}, {"name", "Burst"}, {"components", {{{"type", "ParticleEffect"}}}}}}}};
}

// The player as a kinematic capsule steered by the stick, moved by tests writing its transform.
inline json PadPlayer(int money, eng::Vec3 at = kOffPads) {
    using namespace pads;
    return {{"id", kPlayer},
            {"name", "Player"},
            {"position", {at.x, at.y, at.z}},
            {"components",
             {{{"type", "Player"}, {"money", money}},
              {{"type", "RigidBody"}, {"isKinematic", true}},
              {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}},
              {{"type", "PlayerController"}, {"variableJoystick", IdRef(kJoystick)}, {"currentCam", IdRef(kPlayerCam)}}}}};
}

inline json TourCamera(int id, const char* name) {
    return {{"id", id},
            {"name", name},
            {"active", false},
            {"rotation", {50, 0, 0}},
            {"components",
             {{{"type", "VirtualCamera"}, {"priority", 20}, {"followOffset", {kTourOffset.x, kTourOffset.y, kTourOffset.z}}}}}};
}

// Everything a pad reaches for: the ground and its navigation manager, the stick, the player's
// and the two tutorial cameras with a brain that blends quicker than a hold, the tour, the compass.
// Without `navigation` the park has no mesh to bake (a rebuild then ends at once), which keeps
// tests that load the park hundreds of times quick.
inline std::vector<json> PadManagers(float focusDuration = 1, bool navigation = true) {
    using namespace pads;
    json navManager = {{"type", "NavMeshManager"}};
    if (navigation) navManager["surface"] = IdRef(kSurface);
    return {
        {{"id", kGround},
         {"name", "Ground"},
         {"position", {0, -0.5, 0}},
         {"components", {{{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {60, 1, 60}}}}}},
        {{"id", kSurface}, {"name", "NavSurface"}, {"active", navigation}, {"components", {{{"type", "NavSurface"}}}}},
        {{"id", kNavManager}, {"name", "NavMeshManager"}, {"components", json::array({navManager})}},
        {{"id", kJoystick}, {"name", "Joystick"}, {"components", {{{"type", "Joystick"}}}}},
        {{"id", kPlayerCam},
         {"name", "PlayerCam"},
         {"rotation", {50, 0, 0}},
         {"components", {{{"type", "VirtualCamera"}, {"follow", IdRef(kPlayer)}, {"followOffset", {0, 10, -8}}}}}},
        TourCamera(kTutorialCam1, "TutorialCam1"),
        TourCamera(kTutorialCam2, "TutorialCam2"),
        {{"id", kMainCamera},
         {"name", "MainCamera"},
         {"components", {{{"type", "Camera"}}, {{"type", "CameraBrain"}, {"defaultBlend", 0.4}}}}},
        {{"id", kTutorialManager},
         {"name", "TutorialManager"},
         {"components",
          {{{"type", "TutorialManager"},
            {"focusDuration", focusDuration},
            {"tutorialCamera1", IdRef(kTutorialCam1)},
            {"tutorialCamera2", IdRef(kTutorialCam2)},
            {"playerCamera", IdRef(kPlayerCam)}}}}},
        {{"id", kCompass}, {"name", "Compass"}, {"components", {{{"type", "Compass"}}}}},
    };
}

// Counts fixed steps, so tests pace themselves by physics steps rather than frames.
struct PadStepCounter : eng::Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

// A run of the pad park: the managers, `before` (objects listed ahead of the player), the
// player and `after`.
class PadRun {
public:
    explicit PadRun(std::unique_ptr<eng::KeyValueStore> store = nullptr, std::uint64_t seed = 11) : t(seed) {
        if (store) t.runtime.SetStore(std::move(store));
        RegisterAllComponents(t.runtime.registry());
    }

    eng::test::TestRuntime t;
    PadStepCounter* counter = nullptr;

    bool navigation = true;

    void Load(int money, const std::vector<json>& after, const std::vector<json>& before = {}, float focusDuration = 1) {
        std::vector<json> objects = PadManagers(focusDuration, navigation);
        objects.insert(objects.end(), before.begin(), before.end());
        objects.push_back(PadPlayer(money));
        objects.insert(objects.end(), after.begin(), after.end());
        t.LoadLevel(LevelWith(objects));
        counter = &t.scene().CreateObject("Steps").AddComponent<PadStepCounter>();
    }

    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    OpenArea& PadAt(int id) { return *Obj(id).GetComponent<OpenArea>(); }
    Player& Wallet() { return *Obj(pads::kPlayer).GetComponent<Player>(); }
    TutorialManager& Tour() { return *Obj(pads::kTutorialManager).GetComponent<TutorialManager>(); }
    Compass& CompassList() { return *Obj(pads::kCompass).GetComponent<Compass>(); }
    eng::InputSystem& Input() { return t.runtime.System<eng::InputSystem>(); }

    std::string Label(int pad) { return Obj(pad + pads::kLabel).GetComponent<eng::UIText>()->text(); }
    float Fill(int pad) { return Obj(pad + pads::kFill).GetComponent<eng::UIImage>()->fillAmount(); }
    bool Pulsing(int pad) { return Obj(pad + pads::kOutline).GetComponent<eng::Animator>()->enabled(); }
    int Saved(const std::string& key, int absent = -999) { return t.runtime.store().GetInt(key, absent); }
    int Rebuilds() { return t.runtime.System<eng::NavigationWorld>().stats().buildsQueued; }
    std::uint64_t LightPulses() { return eng::Haptics::Backend(t.runtime).count(eng::HapticPreset::LightImpact); }

    void MovePlayer(eng::Vec3 to) { Obj(pads::kPlayer).transform().SetPosition(to); }
    // Stands the player in the middle of the pad and runs the step in which it arrives; each
    // later step with the player still there is a payment step.
    void StandOn(int pad) {
        MovePlayer(Obj(pad).transform().position() + eng::Vec3(0, 1, 0));
        Steps(1);
    }

    // Runs whole frames until `n` more fixed steps have run.
    void Steps(int n) {
        const int until = counter->steps + n;
        while (counter->steps < until) t.Frames(1);
    }
};

// A fresh store holding what `from` committed: the save as the next start of the game finds it.
inline std::unique_ptr<eng::KeyValueStore> ReopenedPads(eng::KeyValueStore& from) {
    auto store = std::make_unique<eng::MemoryStore>();
    for (auto& [key, value] : from.All()) store->SetInt(key, value);
    return store;
}

}  // namespace game::test
