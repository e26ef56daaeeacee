#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/core/Tweens.h"
#include "game/characters/AnimState.h"

namespace game {

class AgentController;
class Customer;

// What every seat of every ride does with its rider: walks it in, seats it (a short hop into
// the riding pose, or straight into place for seats boarded from the ground), reports it
// ready for the run, and at the end hands it to the dispatcher. The seat classes only say
// where the rider walks, how it sits, what pose it rides in and where it is let off.
//
// A rider that goes away (taken out of the park, or switched off) leaves the seat free, as
// if it had never been given one; a seat that goes away (switched off, or taken out) lets its
// rider, who has paid, off to the dispatcher as at the end of a run.
class RideSeat : public eng::Component {
public:
    // [Units: s] The hop into the seat; the seat is ready once it has landed.
    static constexpr double kHopDuration = 0.25;
    // [Units: world units] How high the rider hops on the way in.
    static constexpr float kHopHeight = 1.0f;
    static constexpr int kHopCount = 1;

    eng::Ref<eng::Transform> sitPosition;  // the rider becomes its child, at zero offset
    eng::Ref<Customer> activeCustomer;     // the rider of the coming run; none when free
    bool isReady = false;                  // the rider sits; the run waits for it

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnDisable() override;

    // Takes the boarding customer and walks it in.
    void GetCustomer(Customer& customer);
    // Lets the rider off to the dispatcher, ending whatever the seat still does for it (its
    // walk in, its hop). A seat with no rider has nothing to let off.
    void RemoveCustomers();
    bool IsReady() const { return isReady; }
    // The rider, while it is still in the park: nullptr for a free seat and for one whose rider
    // was taken out or switched off, which nobody needs to wait for or let off.
    Customer* Rider() const;

protected:
    enum class Seating { Hop, Direct };

    // Where the rider walks to, taken at its position of the moment.
    virtual eng::Transform* WalkDestination() = 0;
    virtual AnimState RidingState() const = 0;
    virtual Seating SeatingKind() const { return Seating::Hop; }
    // Where the rider stands once detached; by default where the seat left it.
    virtual void PlaceReleased(Customer& /*customer*/) {}

    static AgentController* AgentOf(Customer& customer);

private:
    eng::Routine CheckCustomerReached(eng::Ref<Customer> customer);
    void SitCustomer(Customer& customer);
    // Frees the seat: stops the walk-in check and the hop, and forgets the rider, which it
    // returns (nullptr when there was none, or it was taken out of the park).
    Customer* Vacate();
    // Detached from the seat, agent on, handed to the dispatcher; a rider switched off is left
    // alone, as one taken out of the park would be.
    static void LetOff(Customer& customer);

    eng::RoutineHandle arrival_;  // the walk-in check of the current rider
    eng::Tween hop_;              // the hop into the seat, and the turn that ends it
    eng::Tween turn_;
};

}  // namespace game
