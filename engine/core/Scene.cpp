#include "engine/core/Scene.h"

namespace engine {

Scene::Scene() : tags_{"Untagged", "MainCamera"} {}

GameObject& Scene::createObject(const std::string& name) {
    objects_.push_back(std::make_unique<GameObject>(name));
    firstByName_.emplace(name, objects_.back().get());
    return *objects_.back();
}

Ref<GameObject> Scene::find(const std::string& name) const {
    const auto it = firstByName_.find(name);
    return it == firstByName_.end() ? nullptr : it->second;
}

}  // namespace engine
