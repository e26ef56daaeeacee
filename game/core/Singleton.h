#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

#include <mutex>

namespace game {

// Base of the single-instance managers. `Instance` finds the first active component of T in
// the scene and caches it; the cache empties when that object is destroyed and is never
// trusted for another runtime, so nothing carries from one run or test into the next.
template <class T>
class Singleton : public eng::Component {
public:
    static T* Instance(eng::Runtime& runtime) {
        std::lock_guard<std::mutex> guard(_lock);
        T* cached = _instance.get();
        if (!cached || &cached->runtime() != &runtime) {
            T* found = runtime.scene().template FindFirst<T>();
            _instance = found ? found->template RefAs<T>() : eng::Ref<T>();
            cached = found;
        }
        return cached;
    }
    static T* Instance(const eng::Component& caller) { return Instance(caller.runtime()); }

private:
    // Guards the check-and-search step; all callers are on the game thread, so it never waits.
    inline static std::mutex _lock;
    inline static eng::Ref<T> _instance;
};

}  // namespace game
