// What the scoreboard says about each dart, drawn over it: a short pop-up where a dart lands
// ("T20", "7", "MISS"), "BUST" (the scoreboard shows the 0 the voided turn counts), "180!"
// after a maximum, and "GAME SHOT" with the finishing double at a checkout. It hears each dart from
// the match's events and never changes the match.
#pragma once

#include "game/MatchController.h"

namespace game {

class Callouts : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "Callouts"; }
    static std::vector<engine::FieldInfo> serializedFields();

    void Start() override;   // finds the controller and listens to its match
    void Update() override;  // the pop-up's age, and call-outs that have had their time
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
    MatchController& controller() const { return *controller_; }
    void heard(const MatchEvent& event);
    void drawPopup(MatchController& mc);

    Ref<MatchController> controller_;
    MatchSubscription subscription_;
    float landedAt_ = -1;  // the game time of the last landing: that frame does not age the pop-up
    int popupLabel_ = -1;
    Vector3 landing_;
    float popupAge_ = 0;
    bool bust_ = false, oneEighty_ = false, gameShot_ = false;
    int finishLabel_ = -1;
};

}  // namespace game
