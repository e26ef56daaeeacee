#include "engine/physics/Physics.h"

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::Physics {

std::optional<RaycastHit> Raycast(Runtime& runtime, const Vec3& origin, const Vec3& direction, float maxDistance) {
    // A scene without colliders has no world; asking must not make one.
    PhysicsWorld* world = runtime.FindSystem<PhysicsWorld>();
    return world ? world->Raycast(origin, direction, maxDistance) : std::nullopt;
}

}  // namespace eng::Physics
