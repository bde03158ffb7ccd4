#include "engine/core/Scene.h"

namespace engine {

Scene::Scene() : tags_{"Untagged", "MainCamera"} {}

// Every transform's links are dropped first, so that the objects go in any order without each
// one looking for itself among its parent's children (which a parent of many would make slow).
Scene::~Scene() {
    for (const auto& object : objects_) {
        Transform& t = *object->transform();
        t.parent_ = nullptr;
        t.children_.clear();
    }
}

GameObject& Scene::createObject(const std::string& name) {
    objects_.push_back(std::make_unique<GameObject>(name));
    objects_.back()->scene_ = this;
    firstByName_.emplace(name, objects_.back().get());
    componentsChanged();
    return *objects_.back();
}

Ref<GameObject> Scene::find(const std::string& name) const {
    const auto it = firstByName_.find(name);
    return it == firstByName_.end() ? nullptr : it->second;
}

}  // namespace engine
