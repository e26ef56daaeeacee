#pragma once

#include <memory>

namespace eng {

// Shared between an object or component and every handle to it, so a handle can tell the
// target is gone even after its memory was reclaimed (or its whole runtime torn down).
struct LifeToken {
    bool alive = true;
};
using LifeTokenPtr = std::shared_ptr<LifeToken>;

// Weak handle to a scene object, transform or component: tests empty from the moment the
// target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, LifeTokenPtr life) : ptr_(target), life_(std::move(life)) {
        if (!ptr_) life_.reset();
    }
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ptr_ = nullptr; life_.reset(); }

    // Two handles are equal when they name the same target; dead handles equal empty ones.
    template <class U>
    bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    template <class U>
    Ref<U> Cast() const {
        return Ref<U>(dynamic_cast<U*>(get()), get() ? life_ : nullptr);
    }

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    LifeTokenPtr life_;
};

}  // namespace eng
