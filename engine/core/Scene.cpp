#include "engine/core/Scene.h"

namespace engine {

Scene::Scene() : tags_{"Untagged", "MainCamera"} {}

GameObject& Scene::createObject(const std::string& name) {
    objects_.push_back(std::make_unique<GameObject>(name));
    return *objects_.back();
}

Ref<GameObject> Scene::find(const std::string& name) const {
    for (const auto& object : objects_)
        if (object->name() == name) return object.get();
    return nullptr;
}

}  // namespace engine
