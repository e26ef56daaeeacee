#pragma once

#include "game/rides/FerrisWheelCabin.h"
#include "game/rides/FerrisWheelSeat.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The Ferris wheel: a run turns the wheel about its axle for a few seconds while the cabins
// hang level, then lets the riders off one after another at their boarding points. The wheel
// stays where it stopped, so the next run turns on from there.
class FerrisWheel : public Ride<FerrisWheelSeat> {
public:
    // [Units: s] Accumulated frame time a run turns for; the last step may overshoot by a frame.
    static constexpr double kTurnDuration = 5.0;
    // [Units: s] Between two riders let off, and from the last one to the end of the run, so
    // the riders walk away one by one instead of in a crowd.
    static constexpr double kUnloadInterval = 0.2;

    std::vector<eng::Ref<FerrisWheelSeat>> ferrisWheelSeats;  // every seat, locked ones included
    std::vector<eng::Ref<FerrisWheelCabin>> ferrisWheelCabins;  // switched on only while turning
    eng::Ref<eng::Transform> wheel;  // the turning part; turns about its own local Z axis
    float rotationSpeed = 45.0f;     // [Units: degrees/s] turning speed of a run

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

    std::vector<eng::Ref<FerrisWheelSeat>> GetActiveFerrisWheelSeats() { return GetActiveSeats(); }

protected:
    std::vector<eng::Ref<FerrisWheelSeat>>& SeatList() override { return ferrisWheelSeats; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<FerrisWheelSeat>> seats) override { return StartFerrisWheel(std::move(seats)); }

private:
    eng::Routine StartFerrisWheel(std::vector<eng::Ref<FerrisWheelSeat>> seats);
    void SetCabinsLevelling(bool on);
};

}  // namespace game
