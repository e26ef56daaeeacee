#include "game/flow/LineQueue.h"

#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"

#include <algorithm>

namespace game {

namespace {

// A customer switched off stands nowhere and walks nowhere: were it kept, the line behind it
// would wait for it for good. It goes the way of a destroyed one, as a ride's seat treats it.
bool IsGone(const eng::Ref<Customer>& c) { return !c || !c->object().activeInScene(); }

}  // namespace

void LineQueue::DropGone() {
    const auto before = customers_.size();
    std::erase_if(customers_, IsGone);
    const auto dropped = before - customers_.size();
    if (dropped == 0) return;
    gone_ += static_cast<int>(dropped);
    ReorderLine();
}

std::size_t LineQueue::Count() {
    DropGone();
    return customers_.size();
}

bool LineQueue::Join(Customer& customer) {
    DropGone();
    // Read after the drop, so a dead entry holds no place: with 4 points, index 3 is accepted and
    // index 4 refused.
    const std::size_t index = customers_.size();
    if (index >= linePoints_.size()) return false;
    customers_.push_back(customer.RefAs<Customer>());
    if (eng::Transform* point = linePoints_[index].get()) Send(customer, *point);
    return true;
}

void LineQueue::ReorderLine() {
    // Dropping may itself reorder; the list is clean by the time the loop runs.
    if (std::any_of(customers_.begin(), customers_.end(), IsGone)) {
        DropGone();
        return;
    }
    const std::size_t n = std::min(customers_.size(), linePoints_.size());
    for (std::size_t i = 0; i < n; ++i)
        if (eng::Transform* point = linePoints_[i].get()) Send(*customers_[i], *point);
}

// Leaves gone_ untouched, so a customer taken out on purpose is not reported as lost; the caller
// closes the gap with ReorderLine.
bool LineQueue::Remove(const Customer& customer) {
    auto it = std::find_if(customers_.begin(), customers_.end(),
                           [&](const eng::Ref<Customer>& c) { return c.get() == &customer; });
    if (it == customers_.end()) return false;
    customers_.erase(it);
    return true;
}

Customer* LineQueue::Front() { return At(0); }

Customer* LineQueue::At(std::size_t index) {
    DropGone();
    return index < customers_.size() ? customers_[index].get() : nullptr;
}

bool LineQueue::IsFrontReady() {
    Customer* front = Front();
    if (!front) return false;
    AgentController* agent = AgentOf(*front);
    return agent && agent->ReachedPosition();
}

int LineQueue::TakeGoneCount() {
    DropGone();
    const int n = gone_;
    // Cleared on reading, so each loss is reported once: two destroyed give 2, then 0.
    gone_ = 0;
    return n;
}

void LineQueue::Send(Customer& customer, eng::Transform& point) {
    if (AgentController* agent = AgentOf(customer)) agent->SetAgentDestination(point, AnimState::Walk, AnimState::Idle);
}

AgentController* LineQueue::AgentOf(Customer& customer) {
    if (AgentController* a = customer.agent.get()) return a;
    return customer.GetComponent<AgentController>();
}

}  // namespace game
