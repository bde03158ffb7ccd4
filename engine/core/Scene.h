// The scene: every object in scene order, and the tags that objects may carry.
#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObject& createObject(const std::string& name);
    Ref<GameObject> find(const std::string& name) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    void declareTag(const std::string& tag) { tags_.insert(tag); }
    bool isTagDeclared(const std::string& tag) const { return tags_.count(tag) != 0; }

    // Every component of type T, in scene order.
    template <class T>
    std::vector<T*> componentsOfType() const {
        std::vector<T*> found;
        for (const auto& object : objects_)
            for (const auto& c : object->components())
                if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }

    // The same list, kept from one call to the next until an object or a component is added
    // (the cameras that Camera::main looks through, the colliders a ray cast tests), so a frame
    // does not walk the whole scene for it. The list is good until the scene next changes.
    template <class T>
    const std::vector<T*>& cachedComponentsOfType() const {
        Cached& cached = cached_[std::type_index(typeid(T))];
        if (!cached.list || cached.version != version_) {
            cached.list = std::make_shared<std::vector<T*>>(componentsOfType<T>());
            cached.version = version_;
        }
        return *static_cast<const std::vector<T*>*>(cached.list.get());
    }
    // Called by the scene's objects when a component is added to one of them.
    void componentsChanged() { ++version_; }

private:
    struct Cached {
        std::shared_ptr<void> list;
        uint64_t version = 0;
    };
    mutable std::unordered_map<std::type_index, Cached> cached_;
    uint64_t version_ = 1;

    std::vector<std::unique_ptr<GameObject>> objects_;
    // The first object of each name, so that finding one by name does not walk the whole scene
    // (a loader checking every new name against every earlier one would be quadratic).
    std::unordered_map<std::string, GameObject*> firstByName_;
    std::set<std::string> tags_;
};

}  // namespace engine
