#include "engine/core/Object.h"

#include "engine/core/Scene.h"
#include "engine/core/Services.h"

namespace engine {

// ---- Component --------------------------------------------------------------------------------

Ref<Transform> Component::transform() const { return gameObject()->transform(); }

const std::string& Component::name() const { return gameObject()->name(); }

// ---- Transform --------------------------------------------------------------------------------

// A parent chain may be as long as the scene is large, so the world pose is worked out by
// walking up to the first transform whose pose is known (or the root) and multiplying from
// there down, never by recursion (which a deep chain would overflow). Each product is taken in
// the same order as a walk from the root, parent's world first, so the figures are the same
// whichever transform asks first.
void Transform::updateWorld() const {
    std::vector<const Transform*> unknown;
    for (const Transform* t = this; t && !t->worldKnown_; t = t->parent_) unknown.push_back(t);
    for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
        const Transform& t = **it;
        const Matrix4x4 local = Matrix4x4::TRS(t.localPosition_, t.localRotation_, t.localScale_);
        if (t.parent_) {
            t.world_ = t.parent_->world_ * local;
            t.worldRotation_ = t.parent_->worldRotation_ * t.localRotation_;
        } else {
            t.world_ = local;
            t.worldRotation_ = t.localRotation_;
        }
        ++t.worldVersion_;
        t.worldKnown_ = true;
    }
}

void Transform::markMoved() {
    if (!worldKnown_) return;
    std::vector<Transform*> pending{this};
    while (!pending.empty()) {
        Transform* t = pending.back();
        pending.pop_back();
        if (!t->worldKnown_) continue;
        t->worldKnown_ = false;
        for (Transform* child : t->children_) pending.push_back(child);
    }
}

Transform::~Transform() {
    if (parent_) std::erase(parent_->children_, this);
    for (Transform* child : children_) child->parent_ = nullptr;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (!worldKnown_) updateWorld();
    return world_;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& worldPosition) {
    localPosition_ = parent_ ? parent_->localToWorldMatrix().inverse().MultiplyPoint3x4(worldPosition) : worldPosition;
    markMoved();
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (!worldKnown_) updateWorld();
    return worldRotation_;
}

void Transform::setRotation(const Quaternion& worldRotation) {
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * worldRotation : worldRotation;
    markMoved();
}

void Transform::setParent(Ref<Transform> parent) {
    if (parent.get() == parent_) return;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent.get();
    if (parent_) parent_->children_.push_back(this);
    markMoved();
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 direction = worldPoint - position();
    if (direction.magnitude() < 1e-9) return;
    setRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::Rotate(const Vector3& eulerDegrees) {
    localRotation_ = localRotation_ * Quaternion::Euler(eulerDegrees);
    markMoved();
}

// ---- GameObject -------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(std::make_unique<Transform>()) {
    transform_->owner_ = this;
}

Ref<GameObject> GameObject::Find(const std::string& name) { return currentScene().find(name); }

void GameObject::setTag(const std::string& tag) {
    if (!currentScene().isTagDeclared(tag)) throw RuntimeError("ArgumentException", "Tag: " + tag + " is not defined.");
    tag_ = tag;
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    components_.push_back(std::move(component));
    if (scene_) scene_->componentsChanged();
    return *components_.back();
}

}  // namespace engine
