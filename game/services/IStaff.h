#pragma once

namespace game {

class Staff;

// One state of a worker's job cycle. States hold no data of their own: they act on the worker
// they are handed, so every worker can share the same behaviour.
class IStaff {
public:
    virtual ~IStaff() = default;

    virtual void EnterState(Staff& staff) = 0;
    virtual void UpdateState(Staff& staff) = 0;
    virtual void ExitState(Staff& staff) = 0;
};

}  // namespace game
