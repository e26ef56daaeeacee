#include "game/rides/HorrorTrainCarriage.h"

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/core/FieldBinder.h"
#include "game/rides/HorrorTrainSeat.h"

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

void HorrorTrainCarriage::OnFirstFrame() { startPos = transform().localPosition(); }

void HorrorTrainCarriage::Move() {
    if (isMoving) return;
    isMoving = true;
    Leg(entryTurnPos ? entryTurnPos->localPosition() : transform().localPosition(), &HorrorTrainCarriage::AtEntryTurn);
}

void HorrorTrainCarriage::Leg(eng::Vec3 to, void (HorrorTrainCarriage::*then)()) {
    const double seconds = speed > 0 ? glm::distance(transform().localPosition(), to) / speed : 0.0;
    runtime().tweens().LocalMove(transform(), to, seconds).SetEase(eng::Ease::Linear).OnComplete(
        [this, alive = life(), then] {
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
    for (auto& seat : horrorTrainSeats)
        if (HorrorTrainSeat* s = seat.get()) s->RemoveCustomers();
}

}  // namespace game
