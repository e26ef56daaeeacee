#pragma once

#include "engine/core/Ref.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace eng {

class Component;

// Multicast notification without arguments. Handlers are (object, member function) pairs
// so the same pair can be removed again, also by the handler while the event is raised.
class Event {
public:
    template <class T>
    void Add(T* object, void (T::*method)()) {
        handlers_.push_back(std::make_shared<Entry<T>>(object, method));
    }
    // Removes the most recently added matching handler; nothing when there is none.
    template <class T>
    void Remove(T* object, void (T::*method)()) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            auto* e = dynamic_cast<Entry<T>*>(it->get());
            if (e && e->object == object && e->method == method) {
                (*it)->removed = true;
                handlers_.erase(std::next(it).base());
                return;
            }
        }
    }
    // Handlers added while raising wait for the next raise; removed ones are skipped at once;
    // handlers whose object was destroyed are skipped.
    void Raise() {
        auto snapshot = handlers_;
        for (auto& h : snapshot)
            if (!h->removed) h->Call();
    }
    std::size_t count() const { return handlers_.size(); }
    void Clear() { handlers_.clear(); }

private:
    struct EntryBase {
        virtual ~EntryBase() = default;
        virtual void Call() = 0;
        bool removed = false;
    };
    template <class T>
    struct Entry : EntryBase {
        Entry(T* o, void (T::*m)()) : object(o), method(m) {
            if constexpr (std::is_base_of_v<Component, T>) life = o->life();
        }
        void Call() override {
            if constexpr (std::is_base_of_v<Component, T>)
                if (!life || !life->alive) return;
            (object->*method)();
        }
        T* object;
        void (T::*method)();
        LifeTokenPtr life;
    };
    std::vector<std::shared_ptr<EntryBase>> handlers_;
};

}  // namespace eng
