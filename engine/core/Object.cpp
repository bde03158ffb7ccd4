#include "engine/core/Object.h"

#include "engine/core/Scene.h"
#include "engine/core/Services.h"

namespace engine {

// ---- Component --------------------------------------------------------------------------------

Ref<Transform> Component::transform() const { return gameObject()->transform(); }

const std::string& Component::name() const { return gameObject()->name(); }

// ---- Transform --------------------------------------------------------------------------------

// A parent chain may be as long as the scene is large, so the world pose is built by walking up
// the chain and multiplying from the root down, never by recursion (which a deep chain would
// overflow). The products are taken in the same order as a recursive walk, root first.
namespace {
std::vector<const Transform*> chainFromRoot(const Transform* leaf) {
    std::vector<const Transform*> chain;
    for (const Transform* t = leaf; t; t = t->parent().get()) chain.push_back(t);
    return {chain.rbegin(), chain.rend()};
}
}  // namespace

Matrix4x4 Transform::localToWorldMatrix() const {
    if (!parent_) return Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    const std::vector<const Transform*> chain = chainFromRoot(this);
    Matrix4x4 world = Matrix4x4::TRS(chain[0]->localPosition_, chain[0]->localRotation_, chain[0]->localScale_);
    for (size_t i = 1; i < chain.size(); ++i)
        world = world * Matrix4x4::TRS(chain[i]->localPosition_, chain[i]->localRotation_, chain[i]->localScale_);
    return world;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& worldPosition) {
    localPosition_ = parent_ ? parent_->localToWorldMatrix().inverse().MultiplyPoint3x4(worldPosition) : worldPosition;
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    const std::vector<const Transform*> chain = chainFromRoot(this);
    Quaternion world = chain[0]->localRotation_;
    for (size_t i = 1; i < chain.size(); ++i) world = world * chain[i]->localRotation_;
    return world;
}

void Transform::setRotation(const Quaternion& worldRotation) {
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * worldRotation : worldRotation;
}

void Transform::setParent(Ref<Transform> parent) { parent_ = parent.get(); }

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 direction = worldPoint - position();
    if (direction.magnitude() < 1e-9) return;
    setRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::Rotate(const Vector3& eulerDegrees) {
    localRotation_ = localRotation_ * Quaternion::Euler(eulerDegrees);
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
    return *components_.back();
}

}  // namespace engine
