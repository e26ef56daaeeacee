#pragma once

namespace eng {
class Transform;
}

namespace game {

// A place that takes supply deliveries (a food stand), as a worker and the staff manager see it.
class IGetItem {
public:
    virtual ~IGetItem() = default;

    // Current stock, in boxes taken in and not yet sold off.
    virtual int GetCapacity() = 0;
    // No room for another box.
    virtual bool IsFull() = 0;
    // Where a worker stands to hand its boxes over; inside the place's trigger volume.
    virtual eng::Transform* GetDeliverPoint() = 0;
};

}  // namespace game
