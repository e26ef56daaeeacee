#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/characters/AnimState.h"

namespace game {

class AgentController;
class Customer;

// What every seat of every ride does with its rider: walks it in, seats it (a short hop into
// the riding pose, or straight into place for seats boarded from the ground), reports it
// ready for the run, and at the end hands it to the dispatcher. The seat classes only say
// where the rider walks, how it sits, what pose it rides in and where it is let off.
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

    // Takes the boarding customer and walks it in.
    void GetCustomer(Customer& customer);
    // Lets the rider off to the dispatcher. A seat with no rider has nothing to let off.
    void RemoveCustomers();
    bool IsReady() const { return isReady; }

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
};

}  // namespace game
