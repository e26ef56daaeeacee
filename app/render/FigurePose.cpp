#include "app/render/FigurePose.h"

#include "engine/render/CharacterLook.h"
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

using eng::Mat4;
using eng::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Proportions as fractions of the figure's height: a chunky, toy-like person whose head reads
// from the park camera's distance.
constexpr float kHipHeight = 0.47f;
constexpr float kThighLength = 0.24f;
constexpr float kShinLength = 0.19f;
constexpr float kShoeHeight = 0.04f;
constexpr float kLegWidth = 0.10f;
constexpr float kLegSpacing = 0.065f;
constexpr float kTorsoTop = 0.80f;
constexpr float kTorsoWidth = 0.28f;
constexpr float kTorsoDepth = 0.16f;
constexpr float kShoulderHeight = 0.77f;
constexpr float kArmLength = 0.30f;
constexpr float kArmWidth = 0.085f;
constexpr float kHandRadius = 0.045f;
constexpr float kHeadRadius = 0.105f;

// [Units: degrees] How far each thigh swings either side of hanging in a stride.
constexpr float kWalkThighSwing = 30;
// Knee bend per degree the thigh is ahead of hanging: a little more than 1 leaves the leading
// shin just short of upright, the knee clearly in front.
constexpr float kWalkKneeLift = 1.2f;

// Angles in degrees. Pitch swings a limb forward (toward +Z), roll lifts it out sideways, knee
// bend folds the shin back behind the thigh.
struct Limbs {
    float thighPitch[2] = {0, 0};
    float thighRoll[2] = {0, 0};
    float knee[2] = {0, 0};
    float armPitch[2] = {0, 0};
    float armRoll[2] = {6, 6};
    float pelvisDrop = 0;  // fraction of height the hips sink (sitting)
    float bob = 0;         // fraction of height the whole body rises (walking)
    bool lying = false;
};

void Seated(Limbs& l, float seatHeight, float thigh, float knee) {
    l.pelvisDrop = kHipHeight - seatHeight;
    for (int s = 0; s < 2; ++s) {
        l.thighPitch[s] = thigh;
        l.knee[s] = knee;
    }
}

void Arms(Limbs& l, float pitch, float roll) {
    for (int s = 0; s < 2; ++s) {
        l.armPitch[s] = pitch;
        l.armRoll[s] = roll;
    }
}

Limbs BasePose(const FigureMotion& m) {
    Limbs l;
    const float breath = std::sin(static_cast<float>(m.seconds) * 2.2f);
    const std::string& s = m.base;
    if (s == "Walk") {
        const float phase = 2 * kPi * m.baseTime;
        const float swing = std::sin(phase);
        l.thighPitch[0] = kWalkThighSwing * swing;
        l.thighPitch[1] = -kWalkThighSwing * swing;
        // The leg reaching forward lifts its knee and keeps the shin under it; the trailing leg
        // stays straight, so no foot kicks out behind.
        for (int i = 0; i < 2; ++i) l.knee[i] = kWalkKneeLift * std::max(0.0f, l.thighPitch[i]);
        l.armPitch[0] = -28 * swing;
        l.armPitch[1] = 28 * swing;
        l.bob = 0.015f * std::abs(std::cos(phase));
    } else if (s == "Sit") {
        // Seat at knee height: thighs level, shins hanging to the floor.
        Seated(l, kShinLength + kShoeHeight, 90, 90);
        Arms(l, 35, 4);
    } else if (s == "SitAfraid") {
        Seated(l, kShinLength + kShoeHeight, 90, 90);
        const float tremble = 4 * std::sin(static_cast<float>(m.seconds) * 40);
        Arms(l, 160 + tremble, 18);
    } else if (s == "Sleep") {
        l.lying = true;
        Arms(l, 0, 4);
    } else if (s == "Carousel") {
        // Astride a horse: legs apart round its back, both hands on the pole in front.
        Seated(l, kShinLength + kShoeHeight, 65, 55);
        l.thighRoll[0] = l.thighRoll[1] = 28;
        Arms(l, 80, -12);
    } else if (s == "FlyingCarpet") {
        // Cross-legged on the carpet, hands on the knees.
        Seated(l, kLegWidth * 0.5f, 80, 150);
        l.thighRoll[0] = l.thighRoll[1] = 42;
        Arms(l, 30, 22);
    } else if (s == "FreeFall") {
        // Legs dangling from the seat, both hands up on the shoulder bar.
        Seated(l, kShinLength + kShoeHeight, 75, 70);
        Arms(l, 150, 20);
    } else if (s == "Host") {
        // Standing at the post, waving the next guest in with the right hand raised.
        const float wave = 12 * std::sin(static_cast<float>(m.seconds) * 6);
        l.armPitch[0] = 15;
        l.armPitch[1] = 155;
        l.armRoll[1] = 20 + wave;
    } else if (s == "BumperCar") {
        // Low in the car, legs stretched to the pedals, hands on the wheel.
        Seated(l, 0.18f, 70, 35);
        Arms(l, 60, -14);
    } else {
        Arms(l, 2 * breath, 6);
    }
    return l;
}

Mat4 Rotation(float pitchDeg, float rollDeg, int side) {
    // Roll about Z moves a hanging limb toward +X; the left side mirrors it.
    const Mat4 roll = glm::rotate(Mat4(1.0f), glm::radians(rollDeg * static_cast<float>(side)), Vec3(0, 0, 1));
    const Mat4 pitch = glm::rotate(Mat4(1.0f), glm::radians(-pitchDeg), Vec3(1, 0, 0));
    return roll * pitch;
}

// A box hanging `length` below the pivot frame's origin.
Mat4 Hanging(const Mat4& pivot, float length, float width, float depth) {
    return pivot * glm::translate(Mat4(1.0f), Vec3(0, -length * 0.5f, 0)) * glm::scale(Mat4(1.0f), Vec3(width, length, depth));
}

Mat4 At(const Mat4& frame, Vec3 p, Vec3 size) { return frame * glm::translate(Mat4(1.0f), p) * glm::scale(Mat4(1.0f), size); }

}  // namespace

FigureMotion ReadFigureMotion(const eng::Animator* animator, double seconds) {
    FigureMotion m;
    m.seconds = seconds;
    if (!animator || animator->layerCount() == 0) return m;
    int base = animator->LayerIndex("Base Layer");
    if (base < 0) base = 0;
    m.base = animator->CurrentStateName(base);
    m.baseTime = animator->CurrentStateTime(base);
    if (const int upper = animator->LayerIndex("UpperBody"); upper >= 0) m.upperBody = animator->CurrentStateName(upper);
    if (const int right = animator->LayerIndex("RightArm"); right >= 0) m.rightArm = animator->CurrentStateName(right);
    return m;
}

void PoseFigure(const eng::CharacterLook& look, const FigureMotion& motion, std::vector<FigurePart>& out) {
    Limbs l = BasePose(motion);
    if (motion.upperBody == "Carry") Arms(l, 80, -8);
    if (motion.rightArm == "Hold") {
        l.armPitch[1] = 120;
        l.armRoll[1] = 10;
    }

    const float h = look.height;
    const float w = look.build;
    // Figure space: metres, feet at the origin. Lying figures turn face-up about their middle so
    // a sleeper centred on a bench lies along it.
    Mat4 root(1.0f);
    if (l.lying)
        root = glm::translate(Mat4(1.0f), Vec3(0, kTorsoDepth * w * h * 0.5f, h * 0.5f)) *
               glm::rotate(Mat4(1.0f), glm::radians(-90.0f), Vec3(1, 0, 0));
    root = root * glm::translate(Mat4(1.0f), Vec3(0, (l.bob - l.pelvisDrop) * h, 0));

    auto add = [&](FigurePart::Role role, int side, eng::ShapeKind kind, const Mat4& m, const eng::Vec4& c) {
        out.push_back({role, side, kind, m, c});
    };
    using Role = FigurePart::Role;
    using eng::ShapeKind;

    // Legs: thigh from the hip, shin from the knee, shoe at the ankle.
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? -1 : 1;
        const Mat4 hip = root * glm::translate(Mat4(1.0f), Vec3(side * kLegSpacing * w * h, kHipHeight * h, 0)) *
                         Rotation(l.thighPitch[i], l.thighRoll[i], side);
        add(Role::Thigh, side, ShapeKind::Box, Hanging(hip, kThighLength * h, kLegWidth * w * h, kLegWidth * 1.1f * h), look.pantsColor);
        const Mat4 knee = hip * glm::translate(Mat4(1.0f), Vec3(0, -kThighLength * h, 0)) *
                          glm::rotate(Mat4(1.0f), glm::radians(l.knee[i]), Vec3(1, 0, 0));
        add(Role::Shin, side, ShapeKind::Box, Hanging(knee, kShinLength * h, kLegWidth * 0.9f * w * h, kLegWidth * h), look.pantsColor);
        add(Role::Shoe, side, ShapeKind::Box,
            At(knee, Vec3(0, -(kShinLength + kShoeHeight * 0.5f) * h, 0.03f * h), Vec3(kLegWidth * w, kShoeHeight, 0.17f) * h),
            look.shoeColor);
    }

    // Body and head.
    const float torsoBottom = kHipHeight - 0.02f;
    add(Role::Body, 0, ShapeKind::Box,
        At(root, Vec3(0, (torsoBottom + kTorsoTop) * 0.5f * h, 0), Vec3(kTorsoWidth * w, kTorsoTop - torsoBottom, kTorsoDepth * w) * h),
        look.shirtColor);
    const Vec3 head(0, (kTorsoTop + kHeadRadius * 0.95f) * h, 0);
    add(Role::Head, 0, ShapeKind::Sphere, At(root, head, Vec3(kHeadRadius * h)), look.skinColor);
    if (look.hair)
        add(Role::Hair, 0, ShapeKind::Sphere, At(root, head + Vec3(0, 0.04f, -0.012f) * h, Vec3(1.07f, 0.72f, 1.1f) * kHeadRadius * h),
            look.hairColor);

    // Arms from the shoulders, a hand at each end.
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? -1 : 1;
        const float x = side * (kTorsoWidth * w * 0.5f + kArmWidth * 0.55f) * h;
        const Mat4 shoulder = root * glm::translate(Mat4(1.0f), Vec3(x, kShoulderHeight * h, 0)) *
                              Rotation(l.armPitch[i], l.armRoll[i], side);
        add(Role::Arm, side, ShapeKind::Box, Hanging(shoulder, kArmLength * h, kArmWidth * h, kArmWidth * h), look.shirtColor);
        // Hands are small enough on screen that a cube reads as a fist and costs a tenth of a sphere.
        add(Role::Hand, side, ShapeKind::Box, At(shoulder, Vec3(0, -(kArmLength + kHandRadius * 0.6f) * h, 0), Vec3(kHandRadius * 1.7f * h)),
            look.skinColor);
    }
}

}  // namespace app
