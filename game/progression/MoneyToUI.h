#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/FieldBinder.h"
#include "game/core/Singleton.h"

namespace eng {
class Camera;
}

namespace game {

// Flies money icons across the screen into the money counter. Icons are switched off on
// arrival and never reused.
class MoneyToUI : public Singleton<MoneyToUI> {
public:
    static constexpr int kMaxIcons = 40;               // a burst bigger than this only clutters
    static constexpr float kScatter = 100.0f;          // [Units: canvas px] spread either way
    static constexpr float kPulseScale = 1.3f;         // counter swell when a single icon lands
    static constexpr double kPulseUpTime = 0.15;       // [Units: s]
    static constexpr double kPulseDownTime = 0.1;      // [Units: s]
    static constexpr float kMaxStartDelay = 0.1f;      // [Units: s]
    static constexpr float kMinScatterTime = 0.5f;     // [Units: s]
    static constexpr float kMaxScatterTime = 1.2f;     // [Units: s]
    static constexpr float kMinGatherTime = 0.5f;      // [Units: s]
    static constexpr float kMaxGatherTime = 0.75f;     // [Units: s]

    eng::Ref<eng::Camera> mainCam;
    eng::Ref<eng::Transform> canvas;
    eng::Ref<eng::Transform> canvas3D;
    eng::TemplateRef moneyPrefab;
    eng::Ref<eng::Transform> moneyTargetPos;
    float singleMoneySpeed = 0.75f;  // [Units: s] [Limit: >= 0] flight time of SingleMoney
    eng::Vec3 moneyTargetPosScale{1, 1, 1};

    void Fields(eng::FieldBinder& b) override;
    void OnFirstFrame() override;

    void SingleMoney(eng::Transform& moneyStartPosition);
    void MultipleMoney(eng::Transform& startPos, int moneyCount);
    void MultipleMoney2D(eng::Transform& startPos, int moneyCount);

private:
    // The start point in the canvas's local space; false when a piece of the rig is missing.
    bool CanvasPoint(const eng::Transform& start, eng::Vec3& out) const;
    eng::SceneObject& MakeIcon(eng::Transform& parent, const eng::Vec3& localPosition);
    eng::Routine MoveToLocal(eng::Ref<eng::SceneObject> icon);
};

}  // namespace game
