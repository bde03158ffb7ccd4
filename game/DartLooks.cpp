#include "game/DartLooks.h"

#include "engine/core/Services.h"

#include <cmath>
#include <numbers>
#include <string>

namespace game {

using namespace engine;

namespace {
constexpr double boardDepth = -0.025;  // where a dart's tip rests in the board
constexpr double dartLength = 0.62;    // tip to flights, as drawn
constexpr double shadowWidth = 0.11;
}  // namespace

std::vector<FieldInfo> DartLooks::serializedFields() {
    return {field("wobbleDuration", &DartLooks::wobbleDuration).within(0, engine::maxSceneSeconds),
            field("wobbleAngle", &DartLooks::wobbleAngle).within(-90, 90),
            field("wobbleFrequency", &DartLooks::wobbleFrequency).within(0, 1000),
            field("lightDirection", &DartLooks::lightDirection)};
}

void DartLooks::Start() {
    controller_ = gameObject()->GetComponent<MatchController>();
    MatchController& mc = *controller_;
    subscription_ = mc.subscribeToGame([this](const MatchEvent& event) {
        // The dart that has landed is still the one in hand; one that missed drops, still.
        if (event.kind != MatchEvent::Kind::DartLanded || event.points <= 0) return;
        wobbling_ = controller_->rig().currentDart;
        wobbleAge_ = 0;
    });
    size_t k = 0;
    // Looks are optional: a scene without bodies or shadows, or without darts, just has none.
    for (const auto* darts : {&mc.rig().playerOneDarts, &mc.rig().playerTwoDarts}) {
        if (darts->isNull()) continue;
        for (const Ref<GameObject>& dart : darts->items()) {
            if (!dart || k == looks_.size()) continue;
            looks_[k++] = {dart, GameObject::Find(dart->name() + "_body"), GameObject::Find(dart->name() + "_shadow")};
        }
    }
}

void DartLooks::Update() {
    wobbleAge_ = static_cast<float>(wobbleAge_ + Time::deltaTime());

    for (const Look& look : looks_) {
        if (!look.dart || !look.body) continue;
        Quaternion sway = Quaternion::identity();
        if (look.dart == wobbling_ && wobbleAge_ < wobbleDuration) {
            // A damped swing about the tip, dying out over the wobble's duration.
            const double t = wobbleAge_, fade = 1 - t / wobbleDuration;
            const double swing = wobbleAngle * fade * fade * std::sin(2 * std::numbers::pi * wobbleFrequency * t);
            sway = Quaternion::Euler(swing, swing * 0.5, 0);
        }
        look.body->transform()->setLocalRotation(sway);
        if (look.shadow) placeShadow(look);
    }
}

void DartLooks::placeShadow(const Look& look) {
    const Vector3 tip = look.dart->transform()->position();
    const Ref<Transform> shadow = look.shadow->transform();
    const bool inBoard = std::abs(double(tip.z) - boardDepth) < 0.01 && std::hypot(tip.x, tip.y) < 1.4;
    if (!inBoard || lightDirection.z <= 0) {
        shadow->setLocalScale({0, 0, 0});
        return;
    }
    // The dart stands out of the board towards the viewer; its shadow lies on the board away
    // from the light, as long as the dart's height times the light's slant.
    const double dx = -lightDirection.x / lightDirection.z, dy = -lightDirection.y / lightDirection.z;
    const double length = std::hypot(dx, dy) * dartLength;
    const double angle = std::atan2(dx, -dy) * 180 / std::numbers::pi;
    shadow->setPosition({tip.x + dx * dartLength / 2, tip.y + dy * dartLength / 2, 0.006});
    shadow->setRotation(Quaternion::Euler(0, 0, -angle));
    shadow->setLocalScale({shadowWidth, length + shadowWidth, 1});
}

}  // namespace game
