// The darts' looks beyond their poses: a short settle wobble when a dart sticks in the board and
// a soft shadow under each dart in the board. The match controller sets every dart's pose; this
// moves only each dart's "_body" child (what is drawn) and the "_shadow" objects, never a dart.
// A dart that lands in the board (the match's event) starts its wobble.
#pragma once

#include <array>

#include "game/MatchController.h"

namespace game {

class DartLooks : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "DartLooks"; }
    static std::vector<engine::FieldInfo> serializedFields();

    void Start() override;  // finds each dart's body and shadow; listens for the darts that land
    void Update() override;

    // ---- Fields (scene data) ----
    float wobbleDuration = 0;   // seconds until a landed dart is still
    float wobbleAngle = 0;      // degrees of its first swing
    float wobbleFrequency = 0;  // swings per second
    Vector3 lightDirection;     // towards the light; shadows fall the other way

private:
    struct Look {
        Ref<GameObject> dart, body, shadow;
    };
    void placeShadow(const Look& look);

    Ref<MatchController> controller_;
    MatchSubscription subscription_;
    std::array<Look, 6> looks_{};
    Ref<GameObject> wobbling_;
    float wobbleAge_ = 0;
};

}  // namespace game
