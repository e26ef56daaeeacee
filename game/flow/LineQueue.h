#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <cstddef>
#include <vector>

namespace game {

class AgentController;
class Customer;

// The one queuing rule of every activity with a line: waiting customer i always walks to, or
// stands on, line point i, and only the front customer standing on point 0 is served.
//
// The queue works on lists its owner keeps as its own fields (the desk's `customers`, a
// ride's `lineCustomers`, each with its `linePoints`), so the owner's level data and copies
// stay the owner's. A customer destroyed while it waits (an exit volume on its way), or
// switched off, leaves the line by itself at the next operation: the ones behind move up, and
// the count of such losses is kept for owners that keep their line full.
class LineQueue {
public:
    LineQueue(std::vector<eng::Ref<Customer>>& customers, std::vector<eng::Ref<eng::Transform>>& linePoints)
        : customers_(customers), linePoints_(linePoints) {}
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    // Customers waiting, gone ones not counted.
    std::size_t Count();
    bool Empty() { return Count() == 0; }
    std::size_t PointCount() const { return linePoints_.size(); }

    // Appends the customer and sends it to the point of its new place. Refused (false) when
    // there is no line point for that place: owners test availability first, so this only
    // keeps the "never more customers than points" rule from breaking silently.
    bool Join(Customer& customer);
    // Re-sends every customer i to point i, also those already there (so each turns into its
    // point's facing again).
    void ReorderLine();
    // Takes a customer out without moving the others; false when it is not in the line.
    bool Remove(const Customer& customer);

    // The front customer; nullptr for an empty line.
    Customer* Front();
    // Customer i of the line; nullptr past the end.
    Customer* At(std::size_t index);
    // The front customer stands on point 0 (it arrived, or was placed there).
    bool IsFrontReady();

    // Customers that left the line by being destroyed or switched off since the last call.
    int TakeGoneCount();

    // Walks the customer to the point with the walk pose, idle on arrival.
    static void Send(Customer& customer, eng::Transform& point);
    // The customer's walking wrapper: its own field, or the one on its object.
    static AgentController* AgentOf(Customer& customer);

private:
    // Drops destroyed and switched-off customers; the rest move up when any went.
    void DropGone();

    std::vector<eng::Ref<Customer>>& customers_;
    std::vector<eng::Ref<eng::Transform>>& linePoints_;
    int gone_ = 0;
};

}  // namespace game
