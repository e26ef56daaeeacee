#pragma once

#include "game/rides/GondolaSeat.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The gondola: a run swings it about its pivot with full amplitude for a while, then lets the
// swing die away linearly, sets it level and lets everyone off where they sit.
class Gondola : public Ride<GondolaSeat> {
public:
    std::vector<eng::Ref<GondolaSeat>> gondolaSeats;  // every seat, locked ones included
    eng::Ref<eng::Transform> gondolaPivot;  // the swinging part; swings about its local Z, rests at zero
    float maxRotation = 50.0f;       // [Units: degrees] swing amplitude
    float initialDuration = 10.0f;   // [Units: s] swing phase; 0 or less skips it
    int fullSwings = 4;              // half periods of the swing in each phase; 0 stands still
    float slowDownDuration = 6.0f;   // [Units: s] slow-down phase; 0 or less skips it

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

    std::vector<eng::Ref<GondolaSeat>> GetActiveGondolaSeats() { return GetActiveSeats(); }

    // [Units: degrees] The swing's angle `elapsed` seconds into the full-amplitude phase.
    float SwingAngle(float elapsed) const;
    // [Units: degrees] The angle `elapsed` seconds into the slow-down phase.
    float SlowDownAngle(float elapsed) const;

protected:
    std::vector<eng::Ref<GondolaSeat>>& SeatList() override { return gondolaSeats; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<GondolaSeat>> seats) override { return StartCarousel(std::move(seats)); }

private:
    eng::Routine StartCarousel(std::vector<eng::Ref<GondolaSeat>> seats);
    void SetPivotAngle(float degrees);
};

}  // namespace game
