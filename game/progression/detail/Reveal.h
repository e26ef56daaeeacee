#pragma once

#include "engine/core/Ease.h"
#include "engine/core/Ref.h"
#include "engine/core/Tweens.h"

#include <string>
#include <vector>

namespace eng {
class LevelCheck;
class Runtime;
class SceneObject;
}  // namespace eng

// What the price pads' openings share: how a bought thing appears, the lists of objects an
// opening switches, the camera tour and the navigation rebuild, and the level checks of the
// references they hold.
namespace game::reveal {

using ObjectList = std::vector<eng::Ref<eng::SceneObject>>;

// [Units: s] How long a bought thing takes to grow into place.
inline constexpr double kRevealTime = 0.5;

// Flattens the object to a local Y scale of 0, switches it on and grows it to a Y scale of
// exactly 1 (a restored park shows the level's scale, so rising objects must have 1 there).
eng::Tween Rise(eng::SceneObject& object, eng::Ease ease = eng::Ease::OutBack);
// Shrinks the object to nothing, switches it on and bounces it back to its own scale.
eng::Tween Pop(eng::SceneObject& object);

// Switches every entry on (a price pad among them starts at once) or off, in list order.
void SwitchOn(const ObjectList& objects);
void SwitchOff(const ObjectList& objects);

// The tutorial camera flies to the object and back; the player waits meanwhile.
void ShowOnTour(eng::Runtime& runtime, eng::SceneObject& object);
// One rebuild of the walkable mesh, run by the navigation manager so it outlives the pad.
void RebuildNavigation(eng::Runtime& runtime);

// Level checks: a reference that must be set, a list whose every entry is set, and an object
// that rises (and so must stand at a Y scale of 1 in the level).
void RequireSet(eng::LevelCheck& check, bool set, const std::string& field, const std::string& what);
void RequireAllSet(eng::LevelCheck& check, const ObjectList& objects, const std::string& field);
void RequireRises(eng::LevelCheck& check, const eng::Ref<eng::SceneObject>& object, const std::string& field,
                  const std::string& what);

}  // namespace game::reveal
