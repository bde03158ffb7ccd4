// The scene: every object in scene order, and the tags that objects may carry.
#pragma once

#include "engine/core/Object.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene {
public:
    Scene();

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

private:
    std::vector<std::unique_ptr<GameObject>> objects_;
    // The first object of each name, so that finding one by name does not walk the whole scene
    // (a loader checking every new name against every earlier one would be quadratic).
    std::unordered_map<std::string, GameObject*> firstByName_;
    std::set<std::string> tags_;
};

}  // namespace engine
