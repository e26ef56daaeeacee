#include "app/render/AnimalPose.h"

#include "engine/render/AnimalLook.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <numbers>

namespace app {

using eng::Mat4;
using eng::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Proportions as fractions of the animal's length: a round body, a big head and tall ears, so
// it reads as an animal from the park camera's height, where it is a few pixels long.
constexpr float kBodyRadius = 0.25f;
constexpr float kBodyHeight = 0.23f;
constexpr float kHeadRadius = 0.13f;
constexpr float kEarLength = 0.24f;
// [Units: lengths] Height of a hop's top above the ground.
constexpr float kHopHeight = 0.22f;
// [Units: degrees] Nose up at take-off and down on landing.
constexpr float kHopPitch = 18;
// [Units: degrees] Ears laid back while running, upright while sitting.
constexpr float kRunEarTilt = 55;
constexpr float kSitEarTilt = 8;
// [Units: s] One ear twitch this often while sitting: alive, not jittery.
constexpr float kTwitchPeriod = 2.7f;

Mat4 At(const Mat4& frame, Vec3 p, Vec3 size) { return frame * glm::translate(Mat4(1.0f), p) * glm::scale(Mat4(1.0f), size); }
Mat4 PitchUp(float degrees) { return glm::rotate(Mat4(1.0f), glm::radians(-degrees), Vec3(1, 0, 0)); }

}  // namespace

void PoseAnimal(const eng::AnimalLook& look, const FigureMotion& motion, std::vector<FigurePart>& out) {
    using Role = FigurePart::Role;
    using eng::ShapeKind;
    const float L = look.length;
    const bool running = motion.base == "Run";

    // A hop: up and down along half a sine over the state's cycle, nose up then down.
    const float phase = running ? motion.baseTime - std::floor(motion.baseTime) : 0;
    const float lift = running ? std::sin(kPi * phase) : 0;
    const float pitch = running ? kHopPitch * std::cos(kPi * phase) : 12;
    const float breath = running ? 0 : 0.015f * std::sin(static_cast<float>(motion.seconds) * 3.1f);
    const float twitchT = std::fmod(static_cast<float>(motion.seconds), kTwitchPeriod);
    const float twitch = !running && twitchT < 0.15f ? 14 * std::sin(twitchT / 0.15f * kPi) : 0;

    const Vec3 bodyCentre(0, kBodyHeight * L, -0.03f * L);
    const Mat4 root = glm::translate(Mat4(1.0f), Vec3(0, kHopHeight * lift * L, 0));
    const Mat4 body = root * glm::translate(Mat4(1.0f), bodyCentre) * PitchUp(pitch);

    auto add = [&](Role role, int side, ShapeKind kind, const Mat4& m, const eng::Vec4& c) { out.push_back({role, side, kind, m, c}); };

    // Body: stretched long in the air, bunched up sitting.
    const float stretch = running ? 1.0f + 0.25f * lift : 1.0f;
    add(Role::Body, 0, ShapeKind::Sphere,
        At(body, Vec3(0), Vec3(0.62f, 0.78f + breath, 1.0f * stretch) * kBodyRadius * L), look.furColor);
    add(Role::Tail, 0, ShapeKind::Sphere, At(body, Vec3(0, 0.04f, -kBodyRadius * stretch) * L, Vec3(0.07f * L)), look.bellyColor);

    // Head and ears at the front of the body.
    const Mat4 head = body * glm::translate(Mat4(1.0f), Vec3(0, 0.15f, 0.2f) * L);
    add(Role::Head, 0, ShapeKind::Sphere, At(head, Vec3(0), Vec3(0.85f, 0.9f, 1.1f) * kHeadRadius * L), look.furColor);
    for (int side : {-1, 1}) {
        const float s = static_cast<float>(side);
        add(Role::Eye, side, ShapeKind::Sphere, At(head, Vec3(s * 0.085f, 0.03f, 0.08f) * L, Vec3(0.022f * L)), look.eyeColor);
        const float tilt = (running ? kRunEarTilt : kSitEarTilt) + (side > 0 ? twitch : 0);
        const Mat4 ear = head * glm::translate(Mat4(1.0f), Vec3(s * 0.045f, 0.09f, -0.02f) * L) *
                         glm::rotate(Mat4(1.0f), glm::radians(-tilt), Vec3(1, 0, 0)) *
                         glm::rotate(Mat4(1.0f), glm::radians(10.0f * s), Vec3(0, 0, -1));
        add(Role::Ear, side, ShapeKind::Box, At(ear, Vec3(0, kEarLength * 0.5f, 0) * L, Vec3(0.05f, kEarLength, 0.025f) * L), look.furColor);
    }

    // Legs: haunches at the back with long feet, short forelegs in front. In the air the hind
    // feet kick back and the forelegs reach forward.
    for (int side : {-1, 1}) {
        const float s = static_cast<float>(side);
        const float kick = running ? 0.18f * lift : 0;
        const float reach = running ? 0.12f * lift : 0;
        add(Role::Thigh, side, ShapeKind::Sphere,
            At(root, Vec3(s * 0.12f, 0.12f + 0.04f * lift, -0.1f - kick * 0.5f) * L, Vec3(0.09f, 0.13f, 0.17f) * L), look.furColor);
        add(Role::Shoe, side, ShapeKind::Box,
            At(root, Vec3(s * 0.12f, 0.02f + 0.06f * lift, -0.02f - kick) * L, Vec3(0.07f, 0.04f, 0.18f) * L), look.furColor);
        const Mat4 shoulder = root * glm::translate(Mat4(1.0f), Vec3(s * 0.07f, 0.19f, 0.14f) * L) *
                              glm::rotate(Mat4(1.0f), glm::radians(running ? -55.0f * lift : 0.0f), Vec3(1, 0, 0));
        add(Role::Arm, side, ShapeKind::Box, At(shoulder, Vec3(0, -0.09f, reach) * L, Vec3(0.05f, 0.19f, 0.05f) * L), look.furColor);
    }
}

}  // namespace app
