/*
 * Ties the service components to the name strings they are registered under, in the registry the
 * caller passes in; the worker's states are plain members of Staff, not components, and have no
 * entry.
 */
#include "game/services/ServicesModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/services/HotDogStand.h"
#include "game/services/IceCreamStand.h"
#include "game/services/ItemShelf.h"
#include "game/services/PortableToilet.h"
#include "game/services/Staff.h"
#include "game/services/StaffManager.h"

namespace game {

void RegisterServiceComponents(eng::ComponentRegistry& registry) {
    registry.Add<ItemShelf>("ItemShelf");
    registry.Add<Staff>("Staff");
    registry.Add<StaffManager>("StaffManager");
    registry.Add<HotDogStand>("HotDogStand");
    registry.Add<IceCreamStand>("IceCreamStand");
    registry.Add<PortableToilet>("PortableToilet");
}

}  // namespace game
