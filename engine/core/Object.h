// Scene objects, their transforms and components, and the behaviour base class of game scripts.
#pragma once

#include "engine/core/Handles.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class GameObject;
class Scene;
class Transform;
class AudioSource;

// Anything the engine owns and the game can name: scene objects, components, assets.
class Object {
public:
    virtual ~Object() = default;
    virtual const std::string& name() const = 0;
};

class Component : public Object {
public:
    // The type name used in scene files and error reports, e.g. "BoardSegment".
    virtual const char* typeName() const = 0;

    Ref<GameObject> gameObject() const { return owner_; }
    Ref<Transform> transform() const;
    // The audio source on this component's object, or null.
    Ref<AudioSource> audio() const;
    const std::string& name() const override;

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

class Transform final : public Component {
public:
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    // Leaves its parent's list of children; its children are left without a parent.
    ~Transform() override;

    const char* typeName() const override { return "Transform"; }

    // World pose. Setting it moves the object at once; children follow.
    Vector3 position() const;
    void setPosition(const Vector3& worldPosition);
    Quaternion rotation() const;
    void setRotation(const Quaternion& worldRotation);

    const Vector3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vector3& p) {
        localPosition_ = p;
        markMoved();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quaternion& q) {
        localRotation_ = q;
        markMoved();
    }
    const Vector3& localScale() const { return localScale_; }
    void setLocalScale(const Vector3& s) {
        localScale_ = s;
        markMoved();
    }

    Ref<Transform> parent() const { return parent_; }
    // Attaches to a new parent keeping the local pose (as a scene file describes it).
    void setParent(Ref<Transform> parent);
    size_t childCount() const { return children_.size(); }

    // Kept from one call to the next and worked out again only after this transform or one
    // above it has moved, so a deep chain costs its depth once, not on every call.
    const Matrix4x4& localToWorldMatrix() const;
    // Counts the times the world pose was worked out again: a cache of anything derived from
    // it (a collider's world shape) is still good while this number stays the same.
    uint64_t worldVersion() const {
        localToWorldMatrix();
        return worldVersion_;
    }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    // Turns the forward (+z) axis towards a world point, keeping `worldUp` as up.
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    // Turns by Euler angles in degrees about the object's own axes.
    void Rotate(const Vector3& eulerDegrees);

private:
    friend class Scene;  // a scene going away unlinks all of its transforms at once

    // This transform and everything below it must work out its world pose again. A transform
    // whose pose is known has a known parent, so the walk stops at the first one already marked.
    void markMoved();
    void updateWorld() const;

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable Matrix4x4 world_;
    mutable Quaternion worldRotation_;
    mutable uint64_t worldVersion_ = 0;
    mutable bool worldKnown_ = false;
};

template <class T>
void noteMessages(T& component);

class GameObject final : public Object {
public:
    explicit GameObject(std::string name);

    // The first object of the running scene with this name, or null.
    static Ref<GameObject> Find(const std::string& name);

    const std::string& name() const override { return name_; }
    const std::string& tag() const { return tag_; }
    // Raises an error when the running scene does not declare the tag.
    void setTag(const std::string& tag);
    // Sets the tag without the check; used while a scene is being built.
    void setTagUnchecked(const std::string& tag) { tag_ = tag; }

    Ref<Transform> transform() const { return transform_.get(); }

    // A static object never moves once the scene is loaded, so the renderer may draw all of
    // them together from one buffer made at the first frame.
    bool isStatic() const { return isStatic_; }
    void setStatic(bool isStatic) { isStatic_ = isStatic; }

    template <class T>
    Ref<T> GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        noteMessages(ref);
        attach(std::move(c));
        return ref;
    }
    Component& attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    Scene* scene_ = nullptr;  // told of every component added, so that its lists stay right
    std::string name_;
    std::string tag_ = "Untagged";
    bool isStatic_ = false;
    std::unique_ptr<Transform> transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Base class of game scripts. The runtime calls these messages; each call runs in its own try
// block, so an error ends only that call.
class MonoBehaviour : public Component {
public:
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnGUI() {}

    // The per-frame messages a behaviour's type declares: the runtime calls only those, so a
    // board of scoring areas with nothing to do each frame costs nothing. A behaviour made by
    // AddComponent or a registry's factory knows its type's; one made any other way gets both.
    enum Message : unsigned { UpdateMessage = 1, OnGUIMessage = 2 };
    unsigned messages() const { return messages_; }
    void setMessages(unsigned messages) { messages_ = messages; }

    // UpdateMessage when T (or a class between it and MonoBehaviour) declares Update, and the
    // same for OnGUI: taking the address of an inherited member gives the base class's type.
    template <class T>
    static constexpr unsigned messagesOf() {
        using Message = void (MonoBehaviour::*)();
        return (std::is_same_v<decltype(&T::Update), Message> ? 0u : unsigned{UpdateMessage}) |
               (std::is_same_v<decltype(&T::OnGUI), Message> ? 0u : unsigned{OnGUIMessage});
    }

private:
    unsigned messages_ = UpdateMessage | OnGUIMessage;
};

// Tells a new component of type T which messages its type declares (nothing for a component
// that is not a behaviour).
template <class T>
void noteMessages(T& component) {
    if constexpr (std::is_base_of_v<MonoBehaviour, T>) component.setMessages(MonoBehaviour::messagesOf<T>());
}

}  // namespace engine
