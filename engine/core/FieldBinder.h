#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

class Component;
class SceneObject;
class Transform;
class Template;
class FieldBinder;

// Names of an enumeration's values as written in level data. Specialise it for an enum to
// let levels spell values by name; without it levels give the integer.
template <class E>
struct EnumNames {
    static const std::vector<std::pair<const char*, int>>* get() { return nullptr; }
};

// A level-data template a component can instantiate at run time ("$Customer" in a level).
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::shared_ptr<const Template> t) : template_(std::move(t)) {}
    const Template* get() const { return template_.get(); }
    const Template& operator*() const { return *template_; }
    const Template* operator->() const { return template_.get(); }
    explicit operator bool() const { return static_cast<bool>(template_); }
    const std::shared_ptr<const Template>& shared() const { return template_; }

private:
    std::shared_ptr<const Template> template_;
};

// A reference field to a component of some type, seen by binders without knowing the type.
struct ComponentSlot {
    std::function<Component*()> get;
    // Points the field at the component named (or the first fitting one when typeName is
    // empty) on `object`; false when the object has none that fits.
    std::function<bool(SceneObject* object, const std::string& typeName)> assign;
    const char* expected = "";  // for error messages
};

struct ListSlot {
    std::function<std::size_t()> size;
    std::function<void(std::size_t)> resize;
    std::function<void(FieldBinder&, std::size_t index, const char* name)> element;
};

struct StructSlot {
    std::function<void(FieldBinder&)> fields;
};

// Visits every field of a component once, by name. One Fields() per component serves
// loading from level data, copying live objects and calling operations by name.
class FieldBinder {
public:
    virtual ~FieldBinder() = default;

    void Field(const char* name, bool& v) { OnBool(name, v); }
    void Field(const char* name, int& v) { OnInt(name, v); }
    void Field(const char* name, float& v) { OnFloat(name, v); }
    void Field(const char* name, double& v) { OnDouble(name, v); }
    void Field(const char* name, std::string& v) { OnString(name, v); }
    void Field(const char* name, Vec2& v) { OnFloats(name, &v.x, 2, 2); }
    void Field(const char* name, Vec3& v) { OnFloats(name, &v.x, 3, 3); }
    // Colours: three numbers, or four with alpha.
    void Field(const char* name, Vec4& v) { OnFloats(name, &v.x, 3, 4); }
    void Field(const char* name, Quat& v) { OnQuat(name, v); }
    void Field(const char* name, Ref<SceneObject>& v) { OnObject(name, v); }
    void Field(const char* name, Ref<Transform>& v);
    void Field(const char* name, TemplateRef& v) { OnTemplate(name, v); }
    void Field(const char* name, nlohmann::json& v) { OnJson(name, v); }

    template <class E>
        requires std::is_enum_v<E>
    void Field(const char* name, E& v) {
        int raw = static_cast<int>(v);
        OnEnum(name, raw, EnumNames<E>::get());
        v = static_cast<E>(raw);
    }

    template <class T>
        requires std::is_base_of_v<Component, T>
    void Field(const char* name, Ref<T>& v) {
        ComponentSlot slot;
        slot.get = [&v]() -> Component* { return v.get(); };
        slot.assign = [&v](SceneObject* o, const std::string& typeName) { return AssignComponent(v, o, typeName); };
        slot.expected = "a component reference";
        OnComponent(name, slot);
    }

    template <class T>
    void Field(const char* name, std::vector<T>& v) {
        ListSlot slot;
        slot.size = [&v] { return v.size(); };
        slot.resize = [&v](std::size_t n) { v.resize(n); };
        slot.element = [&v](FieldBinder& b, std::size_t i, const char* n) { b.Field(n, v[i]); };
        OnList(name, slot);
    }

    // Plain data structs with their own Fields(FieldBinder&).
    template <class T>
        requires(!std::is_base_of_v<Component, T>) && requires(T& t, FieldBinder& b) { t.Fields(b); }
    void Field(const char* name, T& v) {
        StructSlot slot;
        slot.fields = [&v](FieldBinder& b) { v.Fields(b); };
        OnStruct(name, slot);
    }

    // An operation callable by name (buttons, animation events, repeating calls).
    virtual void Operation(const char* /*name*/, std::function<void()> /*fn*/) {}

protected:
    virtual void OnBool(const char* name, bool& v) = 0;
    virtual void OnInt(const char* name, int& v) = 0;
    virtual void OnFloat(const char* name, float& v) = 0;
    virtual void OnDouble(const char* name, double& v) = 0;
    virtual void OnString(const char* name, std::string& v) = 0;
    virtual void OnFloats(const char* name, float* v, int minCount, int maxCount) = 0;
    virtual void OnQuat(const char* name, Quat& v) = 0;
    virtual void OnEnum(const char* name, int& v, const std::vector<std::pair<const char*, int>>* names) = 0;
    virtual void OnObject(const char* name, Ref<SceneObject>& v) = 0;
    virtual void OnTransform(const char* name, Ref<Transform>& v) = 0;
    virtual void OnComponent(const char* name, ComponentSlot& slot) = 0;
    virtual void OnTemplate(const char* name, TemplateRef& v) = 0;
    virtual void OnJson(const char* name, nlohmann::json& v) = 0;
    virtual void OnList(const char* name, ListSlot& slot) = 0;
    virtual void OnStruct(const char* name, StructSlot& slot) = 0;

    template <class T>
    static bool AssignComponent(Ref<T>& v, SceneObject* o, const std::string& typeName);
};

// Does nothing for fields; finds one operation by name.
class OperationCollector : public FieldBinder {
public:
    explicit OperationCollector(std::string_view wanted) : wanted_(wanted) {}
    void Operation(const char* name, std::function<void()> fn) override {
        if (!fn_ && wanted_ == name) fn_ = std::move(fn);
    }
    bool found() const { return static_cast<bool>(fn_); }
    void Call() { fn_(); }

protected:
    void OnBool(const char*, bool&) override {}
    void OnInt(const char*, int&) override {}
    void OnFloat(const char*, float&) override {}
    void OnDouble(const char*, double&) override {}
    void OnString(const char*, std::string&) override {}
    void OnFloats(const char*, float*, int, int) override {}
    void OnQuat(const char*, Quat&) override {}
    void OnEnum(const char*, int&, const std::vector<std::pair<const char*, int>>*) override {}
    void OnObject(const char*, Ref<SceneObject>&) override {}
    void OnTransform(const char*, Ref<Transform>&) override {}
    void OnComponent(const char*, ComponentSlot&) override {}
    void OnTemplate(const char*, TemplateRef&) override {}
    void OnJson(const char*, nlohmann::json&) override {}
    void OnList(const char*, ListSlot&) override {}
    void OnStruct(const char*, StructSlot&) override {}

private:
    std::string_view wanted_;
    std::function<void()> fn_;
};

}  // namespace eng

#include "engine/core/SceneObject.h"

namespace eng {

inline void FieldBinder::Field(const char* name, Ref<Transform>& v) { OnTransform(name, v); }

std::string RegisteredTypeName(const Component& c);

template <class T>
bool FieldBinder::AssignComponent(Ref<T>& v, SceneObject* o, const std::string& typeName) {
    if (!o) {
        v.reset();
        return true;
    }
    for (auto& c : o->components()) {
        if (c->destroyed()) continue;
        T* t = dynamic_cast<T*>(c.get());
        if (!t) continue;
        if (!typeName.empty() && RegisteredTypeName(*c) != typeName) continue;
        v = t->template RefAs<T>();
        return true;
    }
    return false;
}

}  // namespace eng
