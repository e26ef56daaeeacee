#pragma once

#include "engine/core/Ref.h"
#include "game/progression/PadKind.h"

#include <vector>

namespace eng {
class ParticleEffect;
}

// Every kind of price pad the levels place, each told by its shape: what it sells, the field
// of the thing it opens, how that thing appears and what else the opening does. A kind with a
// show of its own adds only that.
namespace game {

// A ride or any other thing that grows out of the ground, the mesh rebuilt once it has grown.
// With a `showCamera` the view blends to that camera for a while and the open objects come
// when it lets go; without one the tour flies to the new thing.
inline constexpr PadShape kUnlockShape{PadSells::EarningPlace, "unlockObject", "the object the pad opens",
                                       Appearance::Rise, kTour | kRebuildWhenShown | kCloseObjects};
class OpenUnlock final : public PadKindOf<kUnlockShape> {
public:
    // [Units: s, real] How long `showCamera` holds the view before the open objects come.
    static constexpr double kShowCameraTime = 2.0;
    eng::Ref<eng::SceneObject> showCamera;  // a virtual camera's object, or unset

protected:
    void OwnFields(eng::FieldBinder& b) override;
    void Present() override;
};

// The park's cleaner pops in where it stands and wanders the paths; no tour, no rebuild.
inline constexpr PadShape kCleanerShape{PadSells::Helper, "cleaner", "the cleaner the pad hires", Appearance::Pop, kJustShows};
using OpenCleaner = PadKindOf<kCleanerShape>;

// The bumper-car arena rises, but its cars must not grow with it: they are taken out from
// under it and held still where they stand (they are bodies the physics would drop onto the
// flattened floor), and go back under the arena, in place, once it has its full height.
inline constexpr PadShape kBumperCarsShape{PadSells::EarningPlace, "unlockObject", "the arena the pad opens",
                                           Appearance::Rise, kTour | kRebuildWhenShown | kCloseObjects};
class OpenBumperCars final : public PadKindOf<kBumperCarsShape> {
public:
    std::vector<eng::Ref<eng::SceneObject>> bumperCars;  // the cars, children of the arena

protected:
    void OwnFields(eng::FieldBinder& b) override;
    void ValidateOwn(eng::LevelCheck& check) const override;
    std::function<void()> BeforeShowing() override;
};

// A worker who carries supplies simply appears and sets to work; no tour, no rebuild.
inline constexpr PadShape kEmployeeShape{PadSells::Helper, "employee", "the worker the pad hires", Appearance::Plain, kJustShows};
using OpenEmployee = PadKindOf<kEmployeeShape>;

// The first extra seat of a ride opens as a small show: the view blends to the seat through
// its own camera, the seat grows, a burst marks it, and the view comes back to the player.
// Timeline from the last coin: camera at 0 s, the seat grows from 0.6 s to 1.1 s, burst at
// 1.1 s, camera back and the open objects on at 2.1 s, the next pad at 9.1 s.
inline constexpr PadShape kFirstUpgradeSeatShape{PadSells::Seat, "seat", "the seat the pad opens", Appearance::Rise,
                                                 kChain, 7.0};
class OpenFirstUpgradeSeat final : public PadKindOf<kFirstUpgradeSeatShape> {
public:
    // [Units: s, real] The view settles on the seat before it grows.
    static constexpr double kGrowDelay = 0.6;
    // [Units: s, real] The view stays on the grown seat after the burst.
    static constexpr double kHoldAfterBurst = 1.0;
    // [Units: s, real] From the view's return to the next pad of the chain.
    static constexpr double kNextSeatDelay = kFirstUpgradeSeatShape.chainDelay;

    eng::Ref<eng::SceneObject> scaleCamera;      // a virtual camera's object framing the seat
    eng::Ref<eng::ParticleEffect> seatParticle;  // the burst when the seat has grown

protected:
    void OwnFields(eng::FieldBinder& b) override;
    void ValidateOwn(eng::LevelCheck& check) const override;
    void OnOpen() override;

private:
    void GrowSeat();
    void ReturnView();
};

// A food stand rises out of the ground, the mesh is rebuilt round it once grown, the tour shows it.
inline constexpr PadShape kFoodStandShape{PadSells::EarningPlace, "foodStand", "the stand the pad opens", Appearance::Rise,
                                          kTour | kRebuildWhenShown | kCloseObjects};
using OpenFoodStand = PadKindOf<kFoodStandShape>;

// One more seat of a ride pops in (or just appears); the next pad of the ride's chain of
// upgrades comes up a few seconds later, so the player sees the seat before the next offer.
inline constexpr PadShape kUpgradeSeatShape{PadSells::Seat, "seat", "the seat the pad opens", Appearance::Pop, kChain, 5.0};
class OpenUpgradeSeat final : public PadKindOf<kUpgradeSeatShape> {
public:
    // [Units: s, real] From the seat's opening to the next pad of the chain.
    static constexpr double kNextSeatDelay = kUpgradeSeatShape.chainDelay;
    bool scaleSeat = true;  // pop the seat in; false shows it plainly

protected:
    void OwnFields(eng::FieldBinder& b) override;
    Appearance AppearanceNow() const override;
};

// A hired host pops in, and the tour shows where it stands: the desk or the ride is worked
// from then on without the player.
inline constexpr PadShape kHostShape{PadSells::Helper, "host", "the host the pad hires", Appearance::Pop, kTour};
using OpenHost = PadKindOf<kHostShape>;

// The portable toilet pops in, the mesh is rebuilt round it once grown, the tour shows it.
inline constexpr PadShape kToiletShape{PadSells::EarningPlace, "toilet", "the toilet the pad opens", Appearance::Pop,
                                       kTour | kRebuildWhenShown};
using OpenToilet = PadKindOf<kToiletShape>;

}  // namespace game
