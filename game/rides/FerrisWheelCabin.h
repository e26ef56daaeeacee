#pragma once

#include "engine/core/Component.h"

namespace game {

// A cabin hanging from the Ferris wheel. Switched on only while the wheel turns, it keeps the
// cabin upright every frame: the heading about the vertical stays, the tilt the wheel gave it
// goes. A cabin facing along or across the axle keeps its heading exactly; an oblique one
// drifts by a little each run, as the wheel's roll leaks into the heading it reads back.
class FerrisWheelCabin : public eng::Component {
public:
    void OnFrame() override;
};

}  // namespace game
