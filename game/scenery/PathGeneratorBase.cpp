/*
 * Answers where a road starts and ends by sampling its curve at distance 0 and at pathLenght.
 * While pathCreator is unset, the getters fall back to the object's own position and rotation, so
 * they can be called before a road has been generated.
 */
#include "game/scenery/PathGeneratorBase.h"

#include "engine/path/CurvePath.h"

namespace game {

eng::Vec3 PathGeneratorBase::GetStartPoint() const {
    return pathCreator ? pathCreator->GetPointAtDistance(0) : transform().position();
}

eng::Quat PathGeneratorBase::GetStartRotation() const {
    return pathCreator ? pathCreator->GetRotationAtDistance(0) : transform().rotation();
}

eng::Vec3 PathGeneratorBase::GetEndPoint() const {
    return pathCreator ? pathCreator->GetPointAtDistance(pathLenght) : transform().position();
}

eng::Quat PathGeneratorBase::GetEndRotation() const {
    return pathCreator ? pathCreator->GetRotationAtDistance(pathLenght) : transform().rotation();
}

void PathGeneratorBase::Fields(eng::FieldBinder& b) {
    b.Field("pathLenght", pathLenght);
    b.Field("startPrefab", startPrefab);
    b.Field("finishPrefab", finishPrefab);
    b.Field("pathCreator", pathCreator);
}

}  // namespace game
