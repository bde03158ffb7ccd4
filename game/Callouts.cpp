#include "game/Callouts.h"

#include "engine/core/Camera.h"
#include "engine/core/Services.h"
#include "game/Layout.h"
#include "game/ScreenLayer.h"

#include <exception>

namespace game {

using namespace engine;

namespace {
using layout::popupHeight;
using layout::popupLift;
using layout::popupRise;
using layout::popupWidth;

// Call-outs are optional scene data: a missing image is no call-out.
void draw(const Rect& where, Ref<Texture> image) {
    if (image) screen::draw(where, image);
}

}  // namespace

std::vector<FieldInfo> Callouts::serializedFields() {
    return {field("areaLabels", &Callouts::areaLabels), field("bustCallout", &Callouts::bustCallout),
            field("oneEightyCallout", &Callouts::oneEightyCallout),
            field("gameShotCallout", &Callouts::gameShotCallout),
            field("popupDuration", &Callouts::popupDuration).within(0, engine::maxSceneSeconds)};
}

int Callouts::labelOf(int32_t score, int32_t multiplier) {
    if (score <= 0) return 0;
    if (score == 25) return 61;
    if (score == 50 && multiplier == 2) return 62;
    if (multiplier < 1 || multiplier > 3 || score % multiplier != 0 || score / multiplier > 20) return 0;
    return (multiplier - 1) * 20 + score / multiplier;
}

void Callouts::Start() {
    controller_ = gameObject()->GetComponent<MatchController>();
    subscription_ = controller().subscribeToGame([this](const MatchEvent& event) { heard(event); });
}

void Callouts::Update() {
    const MatchController& mc = controller();
    if (Time::time() != landedAt_) popupAge_ = static_cast<float>(popupAge_ + Time::deltaTime());
    // A call-out of the turn lasts while its pause does; the checkout's while the leg is over.
    if (mc.state() != GameState::TurnPause) bust_ = oneEighty_ = false;
    if (mc.state() != GameState::LegOver) gameShot_ = false;
    if (mc.state() == GameState::Selecting) popupLabel_ = -1;
}

void Callouts::heard(const MatchEvent& event) {
    using Kind = MatchEvent::Kind;
    if (event.kind == Kind::DartLanded) {
        const MatchController& mc = controller();
        if (mc.rig().dartTarget) landing_ = mc.rig().dartTarget->transform()->position();
        popupLabel_ = labelOf(event.points, event.dart.multiplier);
        popupAge_ = 0;
        landedAt_ = Time::time();
        if (event.outcome == DartOutcome::Checkout) {
            gameShot_ = true;
            finishLabel_ = popupLabel_;
            popupLabel_ = -1;  // the finishing double shows with the call-out instead
        } else if (event.outcome == DartOutcome::Bust) {
            bust_ = true;
        }
    } else if (event.kind == Kind::TurnOver && event.mode == GameMode::X01 && event.outcome != DartOutcome::Bust &&
               event.points == 180) {
        oneEighty_ = true;
    }
}

void Callouts::OnGUI() {
    MatchController& mc = controller();
    screen::useReferenceScreen();
    // The scoreboard itself shows the voided turn's 0.
    if (bust_) draw(layout::bustCallout, bustCallout);
    if (oneEighty_) draw(layout::bustCallout, oneEightyCallout);
    if (gameShot_) {
        draw(layout::gameShotCallout, gameShotCallout);
        if (!areaLabels.isNull() && finishLabel_ > 0 && finishLabel_ < areaLabels.Length())
            draw(layout::finishingDouble, areaLabels[finishLabel_]);
    }
    drawPopup(mc);
}

void Callouts::drawPopup(MatchController& mc) {
    if (areaLabels.isNull() || popupLabel_ < 0 || popupLabel_ >= areaLabels.Length() || popupAge_ >= popupDuration)
        return;
    // Once the next dart is aimed the pop-up makes way, so it never covers the area aimed at.
    const bool nextDartAimed = mc.state() == GameState::HorizontalGauge || mc.state() == GameState::VerticalGauge ||
                               mc.state() == GameState::Flight;
    if (nextDartAimed || mc.state() == GameState::LegOver || mc.state() == GameState::Selecting) return;
    const Ref<Camera> camera = Camera::main();
    if (!camera) return;
    const Vector3 s = camera->WorldToScreenPoint(landing_);
    const double x = double(s.x) / Screen::width() * layout::referenceWidth;
    const double y = (1 - double(s.y) / Screen::height()) * layout::referenceHeight;
    const double lift = popupLift + popupRise * double(popupAge_) / double(popupDuration);
    Rect place{static_cast<float>(x - popupWidth / 2), static_cast<float>(y - lift - popupHeight / 2), popupWidth,
               popupHeight};
    // While the computer waits to throw, its target stays in sight: the pop-up goes below the dart.
    if (mc.seatUp() == Seat::Computer && mc.state() == GameState::Aiming) {
        Vector3 target;
        try {
            target = mc.chooseComputerTarget();
        } catch (const std::exception&) {
            return;  // no target can be worked out (a broken aim table): better no pop-up than one in the way
        }
        const double tx = double(target.x) / Screen::width() * layout::referenceWidth;
        const double ty = (1 - double(target.y) / Screen::height()) * layout::referenceHeight;
        if (tx >= place.x - 8 && tx <= place.xMax() + 8 && ty >= place.y - 8 && ty <= place.yMax() + 8)
            place.y = static_cast<float>(y + lift - popupHeight / 2);
    }
    draw(place, areaLabels[popupLabel_]);
}

}  // namespace game
