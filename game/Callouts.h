// What the scoreboard says about each dart, drawn over it: a short pop-up where a dart lands
// ("T20", "7", "MISS"), "BUST" with the turn panel showing the 0 the voided turn counts, "180!"
// after a maximum, and "GAME SHOT" with the finishing double at a checkout. It only watches the
// match controller and never changes it.
#pragma once

#include "game/MatchController.h"

namespace game {

class Callouts : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "Callouts"; }
    static std::vector<engine::FieldInfo> serializedFields();

    void Update() override;  // after the controller's: sees what this frame's dart did
    void OnGUI() override;

    // Index of an area's label in `areaLabels`: 0 a miss, 1-20 singles, 21-40 doubles, 41-60
    // trebles, 61 the outer bull, 62 the bull.
    static int labelOf(int32_t score, int32_t multiplier);

    // ---- Fields (scene data) ----
    Array<Ref<Texture>> areaLabels;
    Ref<Texture> bustCallout;
    Ref<Texture> oneEightyCallout;
    Ref<Texture> gameShotCallout;
    float popupDuration = 0;

private:
    MatchController& controller() const;
    void landed(MatchController& mc);
    void drawPopup(MatchController& mc);

    bool wasFlying_ = false;
    int32_t thrower_ = 0;
    int32_t countBefore_ = 0;
    int popupLabel_ = -1;
    Vector3 landing_;
    float popupAge_ = 0;
    bool bust_ = false, oneEighty_ = false, gameShot_ = false;
    int finishLabel_ = -1;
};

}  // namespace game
