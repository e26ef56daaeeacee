/*
 * Gives the price pads one set of helpers for revealing objects, switching lists, starting the
 * camera tour and navigation rebuild, and checking level references. Rise and Pop set the starting
 * scale, activate the object and then hand back the running tween. The tour and the rebuild do
 * nothing when the runtime has no manager for them.
 */
#include "game/progression/detail/Reveal.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/level/LevelError.h"
#include "game/guidance/TutorialManager.h"
#include "game/progression/OpenArea.h"
#include "game/scenery/NavMeshManager.h"

namespace game::reveal {

namespace {
constexpr int kAxisY = 1;
constexpr float kRisenScale = 1.0f;
}  // namespace

eng::Tween Rise(eng::SceneObject& object, eng::Ease ease) {
    eng::Transform& t = object.transform();
    const eng::Vec3 s = t.localScale();
    // Flattened before it is activated, so it never shows at full height first. A scale of (2, 1,
    // 3) becomes (2, 0, 3), and the tween then changes Y alone.
    t.SetLocalScale({s.x, 0.0f, s.z});
    object.SetActive(true);
    return object.runtime().tweens().ScaleAxis(t, kAxisY, kRisenScale, kRevealTime).SetEase(ease);
}

eng::Tween Pop(eng::SceneObject& object) {
    eng::Transform& t = object.transform();
    // Read before the scale is zeroed, because it is the tween's target: an object at (2, 1, 2)
    // shrinks to 0 and grows back to (2, 1, 2).
    const eng::Vec3 remembered = t.localScale();
    t.SetLocalScale(eng::Vec3(0.0f));
    object.SetActive(true);
    return object.runtime().tweens().Scale(t, remembered, kRevealTime).SetEase(eng::Ease::OutBounce);
}

void SwitchOn(const ObjectList& objects) {
    // Unset entries are skipped, so a gap in the list does not stop the later ones.
    for (const auto& o : objects)
        if (o) OpenArea::SwitchOn(*o);
}

void SwitchOff(const ObjectList& objects) {
    for (const auto& o : objects)
        if (o) o->SetActive(false);
}

void ShowOnTour(eng::Runtime& runtime, eng::SceneObject& object) {
    if (TutorialManager* tour = TutorialManager::Instance(runtime)) tour->AddNewTutorialObject(object.transform());
}

void RebuildNavigation(eng::Runtime& runtime) {
    if (NavMeshManager* nav = NavMeshManager::Instance(runtime)) nav->StartRoutine(nav->BuildNavMeshOverTime());
}

void RequireSet(eng::LevelCheck& check, bool set, const std::string& field, const std::string& what) {
    check.Require(set, field, what);
}

void RequireAllSet(eng::LevelCheck& check, const ObjectList& objects, const std::string& field) {
    // The index goes into the field name, so an unset second entry of openObjects is checked as
    // "openObjects/1". An empty list passes.
    for (std::size_t i = 0; i < objects.size(); ++i)
        check.Require(static_cast<bool>(objects[i]), field + "/" + std::to_string(i), "a scene object");
}

void RequireRises(eng::LevelCheck& check, const eng::Ref<eng::SceneObject>& object, const std::string& field,
                  const std::string& what) {
    check.Require(static_cast<bool>(object), field, what);
    // The opening grows it to a Y scale of 1 while a restart keeps the level's: with any other
    // scale a bought park and a restored one would differ.
    if (object) check.Require(object->transform().localScale().y == kRisenScale, field, "an object of local Y scale 1 (it rises to 1 when bought)");
}

}  // namespace game::reveal
