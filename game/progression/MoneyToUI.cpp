/*
 * Flies money icons to a target in the interface and switches them off on arrival. World positions
 * are first projected into canvas space, while MultipleMoney2D starts at the given transform
 * itself. Icons become children of the target, so each flight is a tween to local zero. A single
 * icon flies straight there and pulses the target; a group runs one MoveToLocal routine per icon,
 * which scatters before it gathers.
 */
#include "game/progression/MoneyToUI.h"

#include "engine/camera/Camera.h"
#include "engine/core/Runtime.h"
#include "engine/haptics/Haptics.h"
#include "engine/level/LevelLoader.h"

#include <algorithm>
#include <vector>

namespace game {

void MoneyToUI::Fields(eng::FieldBinder& b) {
    b.Field("mainCam", mainCam);
    b.Field("canvas", canvas);
    b.Field("canvas3D", canvas3D);
    b.Field("moneyPrefab", moneyPrefab);
    b.Field("moneyTargetPos", moneyTargetPos);
    b.Field("singleMoneySpeed", singleMoneySpeed);
}

void MoneyToUI::OnFirstFrame() {
    // The resting scale is read once here, so pulses work from a fixed size; reading it during a
    // pulse would let overlapping pulses enlarge the target for good.
    if (eng::Transform* target = moneyTargetPos.get()) moneyTargetPosScale = target->localScale();
}

// Writes out only when it returns true, so callers must test the result before using the point.
bool MoneyToUI::CanvasPoint(const eng::Transform& start, eng::Vec3& out) const {
    eng::Camera* cam = mainCam.get();
    eng::Transform* space = canvas.get();
    if (!cam || !space) return false;
    // The screen point is taken as a world point, which is what a screen-space canvas expects.
    out = space->InverseTransformPoint(cam->WorldToScreen(start.position()));
    return true;
}

eng::SceneObject& MoneyToUI::MakeIcon(eng::Transform& parent, const eng::Vec3& localPosition) {
    eng::SceneObject& icon = eng::Instantiate(runtime(), *moneyPrefab, &parent.object());
    icon.transform().SetLocalPosition(localPosition);
    // The start position is set under the first parent, before the icon moves under the target
    // whose origin is its destination.
    icon.transform().SetParent(moneyTargetPos.get(), true);
    return icon;
}

void MoneyToUI::SingleMoney(eng::Transform& moneyStartPosition) {
    eng::Vec3 c;
    if (!moneyPrefab || !canvas3D || !moneyTargetPos || !CanvasPoint(moneyStartPosition, c)) return;
    eng::SceneObject& icon = MakeIcon(*canvas3D, eng::Vec3(c.x, c.y, 0));
    icon.transform().SetLocalScale(eng::Vec3(1));
    eng::Ref<eng::SceneObject> iconRef = icon.ref();
    eng::Ref<MoneyToUI> self = RefAs<MoneyToUI>();
    // singleMoneySpeed is passed as the tween's time, so a larger value makes a slower flight.
    runtime()
        .tweens()
        .LocalMove(icon.transform(), eng::Vec3(0), singleMoneySpeed)
        .SetEase(eng::Ease::InOutBack)
        .OnComplete([iconRef, self] {
            if (eng::SceneObject* i = iconRef.get()) i->SetActive(false);
            MoneyToUI* m = self.get();
            eng::Transform* target = m ? m->moneyTargetPos.get() : nullptr;
            if (!target) return;
            eng::Tweens& tw = m->runtime().tweens();
            const eng::Vec3 rest = m->moneyTargetPosScale;
            // The callbacks look the component and the target up again through Refs, since either
            // may be destroyed while a tween runs.
            tw.Scale(*target, rest * kPulseScale, kPulseUpTime).OnComplete([self, rest] {
                MoneyToUI* again = self.get();
                if (eng::Transform* t = again ? again->moneyTargetPos.get() : nullptr)
                    again->runtime().tweens().Scale(*t, rest, kPulseDownTime);
            });
        });
}

void MoneyToUI::MultipleMoney(eng::Transform& startPos, int moneyCount) {
    eng::Vec3 c;
    if (!moneyPrefab || !canvas3D || !moneyTargetPos || !CanvasPoint(startPos, c)) return;
    // Zero or a negative count still shows one icon, and large counts stop at kMaxIcons.
    const int n = std::clamp(moneyCount, 1, kMaxIcons);
    std::vector<eng::Ref<eng::SceneObject>> icons;
    for (int i = 0; i < n; ++i) {
        const float rx = random().Range(-kScatter, kScatter);
        const float ry = random().Range(-kScatter, kScatter);
        eng::SceneObject& icon = MakeIcon(*canvas3D, eng::Vec3(c.x + rx, c.y + ry, 0));
        icon.transform().SetLocalScale(eng::Vec3(1));
        icons.push_back(icon.ref());
    }
    for (auto& icon : icons) StartRoutine(MoveToLocal(icon));
}

void MoneyToUI::MultipleMoney2D(eng::Transform& startPos, int moneyCount) {
    if (!moneyPrefab || !moneyTargetPos) return;
    std::vector<eng::Ref<eng::SceneObject>> icons;
    // The count is used as it comes: zero or less makes no icon.
    for (int i = 0; i < moneyCount; ++i) {
        eng::SceneObject& icon = MakeIcon(startPos, eng::Vec3(0));
        icon.transform().SetLocalScale(moneyTargetPos->localScale());
        icons.push_back(icon.ref());
    }
    for (auto& icon : icons) StartRoutine(MoveToLocal(icon));
}

// The Ref is taken by value because the routine outlives the caller's icon list; a reference into
// that vector would dangle after the first wait.
eng::Routine MoneyToUI::MoveToLocal(eng::Ref<eng::SceneObject> icon) {
    co_await eng::Wait::Seconds(random().Range(0.0f, kMaxStartDelay));
    const float a = random().Range(kMinScatterTime, kMaxScatterTime);
    const float x = random().Range(-kScatter, kScatter);
    const float y = random().Range(-kScatter, kScatter);
    if (eng::SceneObject* i = icon.get())
        runtime().tweens().LocalMove(i->transform(), eng::Vec3(x, y, 0), a).SetEase(eng::Ease::Linear);
    // Waits exactly as long as the scatter move takes, so the gather tween does not compete with
    // it for the icon's position.
    co_await eng::Wait::Seconds(a);
    const float d = random().Range(kMinGatherTime, kMaxGatherTime);
    eng::SceneObject* i = icon.get();
    if (!i) co_return;
    // The callback holds the runtime and not this component, so the closing pulse does not depend
    // on the component still existing.
    eng::Runtime* rt = &runtime();
    runtime().tweens().LocalMove(i->transform(), eng::Vec3(0), d).SetEase(eng::Ease::InBack).OnComplete([icon, rt] {
        if (eng::SceneObject* done = icon.get()) done->SetActive(false);
        eng::Haptics::Pulse(*rt, eng::HapticPreset::Success, false);
    });
}

}  // namespace game
