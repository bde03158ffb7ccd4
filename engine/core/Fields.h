// Serialised fields: each component type lists the fields a scene may store for it, once, by
// name and member. The scene loader, the headless driver and the tests all use that one list.
#pragma once

#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "engine/core/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// Defined above core, by the audio and GUI modules; a field only points at their handles.
class AudioClip;
class GUISkin;

// A pointer to one field of one component, by the field's type.
using FieldSlot =
    std::variant<int32_t*, float*, bool*, Vector3*, Ref<GameObject>*, Ref<Transform>*, Array<Ref<GameObject>>*,
                 Ref<Texture>*, Array<Ref<Texture>>*, Array<String>*, Ref<GUISkin>*, Ref<AudioClip>*>;

struct FieldInfo {
    std::string name;
    std::function<FieldSlot(Component&)> slot;
    // The numbers a scene file may give a float field: from `low` to `high` (above `low` only,
    // when lowExcluded). Every float field is finite and within a million either way; a speed is
    // above zero, a duration from zero to an hour: field("flightSpeed", &M::flightSpeed).above(0, 1000).
    // An integer field takes any 32-bit value unless it is given limits the same way (legs to
    // win: optionField("matchLegs", ...).within(1, 5)); `limited` says it was.
    double low = -1e6, high = 1e6;
    bool lowExcluded = false;
    bool limited = false;

    FieldInfo within(double least, double most) && {
        low = least, high = most, lowExcluded = false, limited = true;
        return std::move(*this);
    }
    FieldInfo above(double least, double most) && {
        low = least, high = most, lowExcluded = true, limited = true;
        return std::move(*this);
    }
    bool allows(double v) const { return (lowExcluded ? v > low : v >= low) && v <= high; }
};
// A number of seconds a scene may set: up to an hour.
inline constexpr double maxSceneSeconds = 3600;

template <class T, class M>
FieldInfo field(const char* name, M T::*member) {
    return {name, [member](Component& c) { return FieldSlot(&(static_cast<T&>(c).*member)); }};
}

// A field kept in a group of the component's state (its scene rig, its art), by the group's
// member and the field's member within it.
template <class T, class G, class M>
FieldInfo field(const char* name, G T::*group, M G::*member) {
    return {name, [group, member](Component& c) { return FieldSlot(&((static_cast<T&>(c).*group).*member)); }};
}

// A field of a component by its name in the type's field table, as a scene file or the driver's
// `set` reaches it: for tools and tests that set up a game the way a scene would. A name the
// table lacks, or a field of another type, is a logic_error that names it.
template <class V, class T>
V& fieldOf(T& component, std::string_view name) {
    for (const FieldInfo& f : T::serializedFields()) {
        if (f.name != name) continue;
        const FieldSlot slot = f.slot(component);
        if (V* const* value = std::get_if<V*>(&slot)) return **value;
        throw std::logic_error("the field " + std::string(name) + " holds another type");
    }
    throw std::logic_error("no field named " + std::string(name));
}

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;

    const FieldInfo* findField(const std::string& fieldName) const {
        for (const FieldInfo& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
};

// The component types a scene file may name.
class ComponentRegistry {
public:
    // A registry that knows the engine's own components (Camera, AudioSource); defined with the
    // runtime, which sits above every module they come from.
    static ComponentRegistry withEngineTypes();

    // T must have a default constructor and `static std::vector<FieldInfo> serializedFields()`.
    template <class T>
    void add(const std::string& name) {
        types_.push_back({name,
                          [] {
                              auto component = std::make_unique<T>();
                              noteMessages(*component);
                              return component;
                          },
                          T::serializedFields()});
    }
    void add(ComponentType type) { types_.push_back(std::move(type)); }

    const ComponentType* find(const std::string& name) const {
        for (const ComponentType& t : types_)
            if (t.name == name) return &t;
        return nullptr;
    }

private:
    std::vector<ComponentType> types_;
};

}  // namespace engine
