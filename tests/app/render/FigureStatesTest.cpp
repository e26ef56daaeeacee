#include "RenderFixture.h"

#include "app/render/AnimalPose.h"
#include "app/render/FigurePose.h"
#include "engine/animation/Animator.h"
#include "engine/level/LevelLoader.h"
#include "engine/render/AnimalLook.h"
#include "engine/render/CharacterLook.h"
#include "game/characters/AnimState.h"
#include "game/characters/AnimationController.h"
#include "game/scenery/Cleaner.h"
#include "game/scenery/Rabbit.h"
#include "tests/common/OpenPark.h"

#include <cmath>
#include <string>
#include <vector>

namespace app::test {
namespace {

struct LayerState {
    std::string layer, state;
};

// Every state the game puts a figure in: the enumerated full-body and upper-body states
// (through the same mapping the game plays them with) and the named ones code plays
// directly: a customer holding its ticket, a host welcoming someone.
std::vector<LayerState> PersonStates() {
    std::vector<LayerState> out;
    for (const auto& [name, value] : *eng::EnumNames<game::AnimState>::get())
        if (const char* state = game::BaseLayerState(static_cast<game::AnimState>(value)))
            out.push_back({game::AnimationController::kBaseLayer, state});
    for (const auto& [name, value] : *eng::EnumNames<game::UpperBodyAnimState>::get())
        if (const char* state = game::UpperBodyLayerState(static_cast<game::UpperBodyAnimState>(value)))
            out.push_back({game::AnimationController::kUpperBodyLayer, state});
    out.push_back({"RightArm", "Hold"});
    return out;
}
const std::vector<LayerState> kHostStates{{"Base Layer", "Idle"}, {"Base Layer", "Host"}};
const std::vector<LayerState> kCleanerStates{{"Base Layer", game::Rabbit::kIdleState}, {"Base Layer", game::Cleaner::kWalkState}};

// The state a layer rests in; every other state of the layer must look different from it.
std::string RestOf(const std::string& layer) { return layer == "Base Layer" ? "Idle" : "Empty"; }

std::vector<FigurePart> PoseNow(const eng::CharacterLook& look, const eng::Animator& animator) {
    std::vector<FigurePart> parts;
    PoseFigure(look, ReadFigureMotion(&animator, 0.0), parts);
    return parts;
}

std::vector<FigurePart> PoseNow(const eng::AnimalLook& look, const eng::Animator& animator) {
    std::vector<FigurePart> parts;
    PoseAnimal(look, ReadFigureMotion(&animator, 0.0), parts);
    return parts;
}

bool SamePose(const std::vector<FigurePart>& a, const std::vector<FigurePart>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::abs(a[i].local[c][r] - b[i].local[c][r]) > 1e-4f) return false;
    return true;
}

using FigureStatesTest = RenderFixture;

// Every figure of the shipped park (the keeper, a customer, the worker, the hosts) reaches each state
// the game asks of it, and the renderer draws that state as a pose of its own: a state
// missing from a controller would leave the figure in its last one, and a state the
// renderer does not know would draw as standing.
TEST_F(FigureStatesTest, EveryStateTheGameUsesIsInTheFiguresControllersAndHasAPose) {
    // Every ride bought, so each host stands in a park that runs.
    game::test::OpenEveryPad(t.runtime.store(), eng::test::SourcePath("levels/IdleBase.json"));
    eng::LevelLoader::LoadFile(t.runtime, eng::test::SourcePath("levels/IdleBase.json"));
    auto customer = t.runtime.System<eng::TemplateLibrary>().Find("Customer");
    ASSERT_TRUE(customer);
    eng::Instantiate(t.runtime, *customer, eng::Vec3(0, 0, 0), eng::IdentityQuat());

    int people = 0, hosts = 0, cleaners = 0;
    for (eng::CharacterLook* look : t.scene().FindAll<eng::CharacterLook>(true)) {
        eng::SceneObject& figure = look->object();
        SCOPED_TRACE(figure.name() + " #" + std::to_string(figure.id()));
        figure.SetActive(true);
        eng::Animator* animator = look->animator();
        ASSERT_NE(animator, nullptr);
        const bool person = figure.GetComponent<game::AnimationController>() != nullptr;
        const bool cleaner = figure.GetComponent<game::Cleaner>() != nullptr;
        ++(person ? people : cleaner ? cleaners : hosts);
        const std::vector<LayerState> states = person ? PersonStates() : cleaner ? kCleanerStates : kHostStates;

        t.Frames(1);
        const std::vector<FigurePart> rest = PoseNow(*look, *animator);
        for (const LayerState& s : states) {
            SCOPED_TRACE(s.layer + "/" + s.state);
            const int layer = animator->LayerIndex(s.layer);
            ASSERT_GE(layer, 0) << "no such layer";
            animator->Play(s.state, layer);
            t.Frames(1);  // the animator takes the request in this frame's animation step
            EXPECT_EQ(animator->CurrentStateName(layer), s.state) << "the controller has no such state";
            if (s.state != RestOf(s.layer)) {
                EXPECT_FALSE(SamePose(PoseNow(*look, *animator), rest)) << "drawn as the rest pose";
            }
            animator->Play(RestOf(s.layer), layer);
        }
    }
    // The keeper, a customer and the two workers; the cleaner; a host at the desk and every ride.
    EXPECT_EQ(people, 4);
    EXPECT_EQ(cleaners, 1);
    EXPECT_GE(hosts, 8);
}

// The same for the park's animals: a rabbit runs and rests in states its controller has and
// the renderer draws apart.
TEST_F(FigureStatesTest, EveryStateARabbitRunsInIsInItsControllerAndHasAPose) {
    eng::LevelLoader::LoadFile(t.runtime, eng::test::SourcePath("levels/IdleBase.json"));
    int rabbits = 0;
    for (game::Rabbit* rabbit : t.scene().FindAll<game::Rabbit>(true)) {
        if (rabbit->object().GetComponent<game::Cleaner>()) continue;  // a person, checked with the people
        SCOPED_TRACE(rabbit->object().name() + " #" + std::to_string(rabbit->object().id()));
        ++rabbits;
        auto* look = rabbit->object().GetComponentInChildren<eng::AnimalLook>(true);
        ASSERT_NE(look, nullptr);
        eng::Animator* animator = look->animator();
        ASSERT_NE(animator, nullptr);
        std::vector<std::vector<FigurePart>> poses;
        for (const char* state : {game::Rabbit::kIdleState, game::Rabbit::kRunState}) {
            animator->Play(state, 0, 0.25f);
            t.Frames(1);
            EXPECT_EQ(animator->CurrentStateName(0), state) << "the controller has no such state";
            poses.push_back(PoseNow(*look, *animator));
        }
        EXPECT_FALSE(SamePose(poses[0], poses[1])) << "running drawn as resting";
    }
    EXPECT_GT(rabbits, 0);
}

}  // namespace
}  // namespace app::test
