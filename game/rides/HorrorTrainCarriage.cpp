/*
 * Runs a carriage's round trip as a chain of straight tweens. Move starts the first leg, and each
 * leg's completion calls the handler that turns the carriage and starts the next, until AtStation
 * ends the trip. isMoving is held from start to end, so trips never overlap, and the riders'
 * release at the station is what the waiting ride sees as the carriage being home.
 */
#include "game/rides/HorrorTrainCarriage.h"

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/rides/HorrorTrainSeat.h"

#include <string>
#include <utility>

namespace game {

void HorrorTrainCarriage::Fields(eng::FieldBinder& b) {
    b.Field("horrorTrainSeats", horrorTrainSeats);
    b.Field("particle", particle);
    b.Field("exitParticle", exitParticle);
    b.Field("entryTurnPos", entryTurnPos);
    b.Field("entryPos", entryPos);
    b.Field("exitPos", exitPos);
    b.Field("exitTurnPos", exitTurnPos);
    b.Field("speed", speed);
}

void HorrorTrainCarriage::Validate(eng::LevelCheck& check) const {
    // Every leg lasts its length over the speed.
    check.Require(speed > 0, "speed", "a speed above 0");
    // The legs move the carriage in its parent's space; a point elsewhere would send it off.
    const eng::Transform* parent = transform().parent();
    const std::pair<const char*, const eng::Ref<eng::Transform>*> points[] = {
        {"entryTurnPos", &entryTurnPos}, {"entryPos", &entryPos}, {"exitPos", &exitPos}, {"exitTurnPos", &exitTurnPos}};
    for (const auto& [name, point] : points)
        check.Require(*point && (*point)->parent() == parent, name, "a point sharing the carriage's parent");
    // The ride starts a trip through a seat's carriage, while the carriage frightens and releases
    // riders through this list, so both links must agree.
    for (std::size_t i = 0; i < horrorTrainSeats.size(); ++i) {
        const HorrorTrainSeat* seat = horrorTrainSeats[i].get();
        check.Require(seat && seat->carriage.get() == this, "horrorTrainSeats/" + std::to_string(i),
                      "a seat whose carriage is this one");
    }
}

void HorrorTrainCarriage::OnFirstFrame() { startPos = transform().localPosition(); }

void HorrorTrainCarriage::Move() {
    if (isMoving) return;
    isMoving = true;
    // A missing point gives a leg of no length, so the chain still runs on to the station.
    Leg(entryTurnPos ? entryTurnPos->localPosition() : transform().localPosition(), &HorrorTrainCarriage::AtEntryTurn);
}

void HorrorTrainCarriage::Leg(eng::Vec3 to, void (HorrorTrainCarriage::*then)()) {
    // At speed 2.5 a leg of 5 units takes 2 seconds.
    const double seconds = speed > 0 ? glm::distance(transform().localPosition(), to) / speed : 0.0;
    runtime().tweens().LocalMove(transform(), to, seconds).SetEase(eng::Ease::Linear).OnComplete(
        [this, alive = life(), then] {
            // The tween can finish after the carriage is destroyed, so the shared life token is
            // tested before the carriage is touched.
            if (alive->alive) (this->*then)();
        });
}

void HorrorTrainCarriage::AtEntryTurn() {
    if (entryTurnPos) transform().SetLocalRotation(entryTurnPos->localRotation());
    Leg(entryPos ? entryPos->localPosition() : transform().localPosition(), &HorrorTrainCarriage::AtEntry);
}

void HorrorTrainCarriage::AtEntry() {
    for (auto& seat : horrorTrainSeats)
        if (HorrorTrainSeat* s = seat.get()) s->AfraidCustomer();
    if (exitParticle) exitParticle->Play();
    if (particle) particle->SetActive(true);
    // The carriage jumps to the exit without a tween. This must come before the next leg, which
    // measures its length from the current position.
    if (exitPos) {
        transform().SetLocalPosition(exitPos->localPosition());
        transform().SetLocalRotation(exitPos->localRotation());
    }
    Leg(exitTurnPos ? exitTurnPos->localPosition() : transform().localPosition(), &HorrorTrainCarriage::AtExitTurn);
}

void HorrorTrainCarriage::AtExitTurn() {
    if (exitTurnPos) transform().SetLocalRotation(exitTurnPos->localRotation());
    Leg(startPos, &HorrorTrainCarriage::AtStation);
}

void HorrorTrainCarriage::AtStation() {
    isMoving = false;
    if (particle) particle->SetActive(false);
    // Emptying the seats is what lets the ride's SeatsLetOff wait finish.
    for (auto& seat : horrorTrainSeats)
        if (HorrorTrainSeat* s = seat.get()) s->RemoveCustomers();
}

}  // namespace game
