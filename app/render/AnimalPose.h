#pragma once

#include "app/render/FigurePose.h"

namespace eng {
class AnimalLook;
}

namespace app {

// Appends the posed animal's parts to `out`: "Run" hops (one hop per cycle of the state's
// normalised time), any other state sits up with its ears twitching now and then.
void PoseAnimal(const eng::AnimalLook& look, const FigureMotion& motion, std::vector<FigurePart>& out);

}  // namespace app
