#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleEffect.h"
#include "game/flow/ISideActivity.h"
#include "game/flow/LineQueue.h"

#include <vector>

namespace game {

class Customer;
class FixArea;
class MoneyBlock;

// The portable toilet: one user at a time walks to it, stays, pays and walks off; the others
// wait in its line. Every `useLimit`-th use breaks it, whatever the park's breakdown budget,
// until the player repairs its zone.
class PortableToilet : public eng::Component, public ISideActivity {
public:
    // [Units: s] How often the walking user is checked for arrival.
    static constexpr double kArrivalPoll = 0.1;
    // [Units: s] From arrival to payment.
    static constexpr double kUseDuration = 10.0;
    // [Units: m] The user counts as gone, and the toilet free, beyond this distance.
    static constexpr float kClearRadius = 3.0f;

    eng::Ref<Customer> activeCustomer;                 // walking to, using or leaving; none when free
    std::vector<eng::Ref<Customer>> lineCustomers;     // the line, front first
    eng::Ref<eng::Transform> toiletPosition;           // where the user stands, facing its rotation
    std::vector<eng::Ref<eng::Transform>> linePoints;  // front first; at least one
    int useLimit = 3;                                  // uses between two breakdowns; below 1 never breaks
    int useCount = 0;                                  // uses since the last breakdown
    eng::Ref<FixArea> fixArea;                         // the repair zone
    eng::Ref<eng::ParticleEffect> fixParticle;         // played on repair
    eng::Ref<MoneyBlock> moneyBlock;                   // the toilet's pile

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;

    // ISideActivity
    eng::Routine Subscribe() override;
    void GetCustomer(Customer& customer) override;
    bool IsAvailable() override;

    bool IsWorking() const;
    // Free, working and switched on: a customer sent now goes straight in.
    bool CanAdmit() const;

private:
    void Admit(Customer& customer);
    void AdmitNext();
    eng::Routine CheckCustomerReached(eng::Ref<Customer> customer);
    eng::Routine StartToiletAction(eng::Ref<Customer> customer);
    // The user is gone: counts the use, breaks down on the limit, lets the next one in.
    void FinishUse();
    void ReorderLine() { line_.ReorderLine(); }
    void Fix();

    LineQueue line_{lineCustomers, linePoints};
    // A use is under way. Kept apart from `activeCustomer`, which empties when the user is
    // destroyed: a use whose user went after arriving still runs its course, and nobody else
    // may go in meanwhile.
    bool occupied_ = false;
};

}  // namespace game
