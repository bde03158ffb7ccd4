#include "game/Callouts.h"

#include "engine/core/Camera.h"
#include "engine/core/Services.h"
#include "game/Layout.h"

#include <exception>

namespace game {

using namespace engine;

namespace {
// Reference-screen places (800x600, top left origin), clear of the count panels.
constexpr Rect bustPlace{220, 142, 360, 96};
constexpr Rect gameShotPlace{165, 64, 360, 96};
constexpr Rect finishPlace{530, 80, 100, 62};       // beside the call-out, clear of the leg's table
constexpr float popupWidth = 72, popupHeight = 45;  // the labels' own shape, 90 by 56
constexpr float popupLift = 28, popupRise = 14;     // above the dart, rising as it shows

void draw(const Rect& where, Ref<Texture> image) {
    if (image) GUI::DrawTexture(where, image, ScaleMode::ScaleToFit, true, 0);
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
    subscription_ = controller().match().subscribe([this](const MatchEvent& event) { heard(event); });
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
        if (mc.dartTarget) landing_ = mc.dartTarget->transform()->position();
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
    } else if (event.kind == Kind::TurnOver && event.outcome != DartOutcome::Bust && event.points == 180) {
        oneEighty_ = true;
    }
}

void Callouts::OnGUI() {
    MatchController& mc = controller();
    GUI::matrix(Matrix4x4::Scale(
        {double(Screen::width()) / layout::referenceWidth, double(Screen::height()) / layout::referenceHeight, 1}));
    if (bust_) {
        // The voided turn counts nothing: its panel reads 0 until the other player is up.
        draw(layout::turnPanel, mc.turnPanel);
        if (!mc.turnDigits.isNull() && mc.turnDigits.Length() > 0)
            for (const Rect& place : layout::turnDigits) draw(place, mc.turnDigits[0]);
        draw(bustPlace, bustCallout);
    }
    if (oneEighty_) draw(bustPlace, oneEightyCallout);
    if (gameShot_) {
        draw(gameShotPlace, gameShotCallout);
        if (!areaLabels.isNull() && finishLabel_ > 0 && finishLabel_ < areaLabels.Length())
            draw(finishPlace, areaLabels[finishLabel_]);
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
    if (mc.currentPlayer == 2 && !mc.options.playerTwoHuman && !mc.practiceSession() &&
        mc.state() == GameState::Aiming) {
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
