#pragma once

namespace eng {

class ComponentRegistry;

// BoxCollider, SphereCollider, CapsuleCollider and RigidBody, by those names.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace eng
