/*
 * Decides each frame which virtual camera the view follows and moves the real camera there,
 * blending when the winner changes. CameraDirector calls Step on each active brain; Step asks
 * Choose for the winner, compares it with live_, advances the blend and commits the result to
 * shown_ and, through Show, to the transform and the Camera. While shown_ is empty, queries are
 * answered from the current winner instead; the first Step to get past the frame check fills it.
 */
#include "engine/camera/CameraBrain.h"

#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

namespace eng {

void CameraBrain::Fields(FieldBinder& b) {
    b.Field("defaultBlend", defaultBlend);
    b.Field("blendEase", blendEase);
    b.Field("realTime", realTime);
}

void CameraBrain::Validate(LevelCheck& c) const {
    c.Require(defaultBlend >= 0, "defaultBlend", "a duration >= 0 seconds");
    Ease e;
    c.Require(EaseFromName(blendEase.c_str(), e), "blendEase", "an ease name such as Linear, OutQuad or InOutQuad");
}

void CameraBrain::OnEnable() {
    // The director must exist before the first frame for step 8 to reach this brain.
    runtime().System<CameraDirector>();
    // Called for its side effect: it places the object before any Step. On a later re-enable
    // shown_ is still set, so the next Step carries on from it.
    if (!shown_) pose();
}

VirtualCamera* CameraBrain::Choose() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : scene().FindAll<VirtualCamera>()) {
        if (!v->isActiveAndEnabled()) continue;
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationSerial() > best->activationSerial()))
            best = v;
    }
    return best;
}

VirtualCamera* CameraBrain::ActiveVirtualCamera() {
    if (!shown_) return Choose();
    return live_.get();
}

void CameraBrain::Show(const CameraPose& p) {
    transform().SetPositionAndRotation(p.position, p.rotation);
    if (auto* cam = object().GetComponent<Camera>()) cam->fieldOfView = p.fieldOfView;
}

CameraPose CameraBrain::pose() {
    if (shown_) return *shown_;
    // Nothing is on screen yet, so there is nothing to blend from: show the winner as it is.
    CameraPose p{transform().position(), transform().rotation(), 60};
    if (auto* cam = object().GetComponent<Camera>()) p.fieldOfView = cam->fieldOfView;
    if (VirtualCamera* v = Choose()) p = v->Pose();
    Show(p);
    return p;
}

void CameraBrain::Step() {
    const std::uint64_t frame = time().frameCount();
    // A second call in the same frame must not advance the blend twice.
    if (steppedFrame_ == frame) return;
    steppedFrame_ = frame;

    VirtualCamera* best = Choose();
    if (!shown_) {
        live_ = best ? best->RefAs<VirtualCamera>() : Ref<VirtualCamera>();
        shown_ = pose();
        return;
    }
    const double dt = realTime ? time().unscaledDelta() : time().delta();
    if (best != live_.get()) {
        live_ = best ? best->RefAs<VirtualCamera>() : Ref<VirtualCamera>();
        if (best && defaultBlend > 0) {
            blendFrom_ = *shown_;
            blendElapsed_ = 0;
            // Copied, so a change to defaultBlend during a blend affects only the next one.
            blendDuration_ = defaultBlend;
            blending_ = true;
        } else {
            blending_ = false;
        }
    } else if (blending_) {
        blendElapsed_ += dt;
    }

    VirtualCamera* v = live_.get();
    // No active camera: the view stays where it was.
    if (!v) {
        blending_ = false;
        return;
    }
    // Read afresh each frame, so a blend heads for where a moving camera is now.
    CameraPose target = v->Pose();
    if (blending_) {
        if (blendElapsed_ >= blendDuration_ - Time::kTolerance) {
            blending_ = false;
        } else {
            // Stays in force when blendEase is unknown, as EaseFromName then leaves it untouched.
            Ease ease = Ease::InOutQuad;
            EaseFromName(blendEase.c_str(), ease);
            // With a 2 s blend, 0.5 s in, progress is 0.25 and InOutQuad gives 0.125 of the way.
            // blending_ is set only with a duration above 0, so the division is defined.
            target = Mix(blendFrom_, target, Evaluate(ease, static_cast<float>(blendElapsed_ / blendDuration_)));
        }
    }
    shown_ = target;
    Show(target);
}

void CameraDirector::OnLateFrame() {
    for (CameraBrain* brain : runtime().scene().FindAll<CameraBrain>())
        if (brain->isActiveAndEnabled()) brain->Step();
}

}  // namespace eng
