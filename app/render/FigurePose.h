#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderShape.h"

#include <string>
#include <vector>

namespace eng {
class Animator;
class CharacterLook;
}

namespace app {


// What the figure shows, read from the animator's three layers. Times are normalised state
// times: a looping walk of length 1 s strides once per second whatever the frame rate.
struct FigureMotion {
    std::string base;       // "Base Layer": Idle, Walk, Sit, SitAfraid, Sleep, ride poses
    std::string upperBody;  // "UpperBody": Carry
    std::string rightArm;   // "RightArm": Hold
    float baseTime = 0;
    double seconds = 0;     // [Units: s] run time, for small idle motions (breathing, trembling)
};

FigureMotion ReadFigureMotion(const eng::Animator* animator, double seconds);

// One solid of the figure in the character's local space (feet at the origin, facing +Z).
// Animals use the same parts: forelegs are arms, haunches thighs, hind feet shoes.
struct FigurePart {
    enum class Role { Body, Head, Hair, Arm, Hand, Thigh, Shin, Shoe, Ear, Tail, Eye };
    Role role = Role::Body;
    int side = 0;  // -1 left, +1 right, 0 middle
    eng::ShapeKind kind = eng::ShapeKind::Box;
    eng::Mat4 local{1.0f};
    eng::Vec4 color{1, 1, 1, 1};
};

// Appends the posed figure's parts to `out`.
void PoseFigure(const eng::CharacterLook& look, const FigureMotion& motion, std::vector<FigurePart>& out);

}  // namespace app
