#include "engine/core/Object.h"

#include "engine/core/Scene.h"
#include "engine/core/Services.h"

namespace engine {

// ---- Component --------------------------------------------------------------------------------

Ref<Transform> Component::transform() const { return gameObject()->transform(); }

const std::string& Component::name() const { return gameObject()->name(); }

// ---- Transform --------------------------------------------------------------------------------

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& worldPosition) {
    localPosition_ = parent_ ? parent_->localToWorldMatrix().inverse().MultiplyPoint3x4(worldPosition)
                             : worldPosition;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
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
    if (!currentScene().isTagDeclared(tag))
        throw RuntimeError("ArgumentException", "Tag: " + tag + " is not defined.");
    tag_ = tag;
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    components_.push_back(std::move(component));
    return *components_.back();
}

}  // namespace engine
