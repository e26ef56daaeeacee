#pragma once

#include "game/services/IStaff.h"

namespace game {

// The four states of a worker's job cycle. Each acts only on the worker it is handed; the
// worker's own steps (Staff::LookForJob and the rest) do the work, so the table of what
// happens on entry and every frame reads straight off these classes.

// Before the worker's first second: nothing happens.
class StaffIdle : public IStaff {
public:
    void EnterState(Staff&) override {}
    void UpdateState(Staff&) override {}
    void ExitState(Staff&) override {}
};

// Stopped and asleep where it stands, asking for a stand with room every frame.
class StaffLookForJob : public IStaff {
public:
    void EnterState(Staff& staff) override;
    void UpdateState(Staff& staff) override;
    void ExitState(Staff&) override {}
};

// At or on the way to its shelf, until its stack is full.
class StaffGetSupplyBox : public IStaff {
public:
    void EnterState(Staff& staff) override;
    void UpdateState(Staff& staff) override;
    void ExitState(Staff&) override {}
};

// At or on the way to its stand, until its stack is empty or the stand is full.
class StaffDeliverSupplyBox : public IStaff {
public:
    void EnterState(Staff& staff) override;
    void UpdateState(Staff& staff) override;
    void ExitState(Staff&) override {}
};

}  // namespace game
