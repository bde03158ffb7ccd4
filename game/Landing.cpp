#include "game/Landing.h"

#include "board/BoardConstants.h"
#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/physics/Physics.h"
#include "game/Layout.h"

namespace game {

using namespace engine;

namespace {
constexpr float rayLength = 100;

// The ray from the main camera through a screen point, when it meets a scoring area first.
bool castAtBoard(const Vector3& screenPoint, RaycastHit& hit) {
    const Ray ray = Camera::main()->ScreenPointToRay(screenPoint);
    return Physics::Raycast(ray, hit, rayLength) && hit.collider->gameObject()->tag() == board::segmentTag;
}
}  // namespace

Vector3 landingPointOf(Vector3 aim, float horizontal, float vertical) {
    // The gauge values become this throw's deviation from the aim point.
    const float dx = static_cast<float>(horizontal - layout::gaugeCentre);
    const float dy = static_cast<float>(vertical - layout::gaugeCentre);
    aim.x = static_cast<float>(double(aim.x) - dx);
    aim.y = static_cast<float>(double(aim.y) - dy);
    return aim;
}

DartLanding scoreLanding(Vector3 point) {
    DartLanding landing;
    landing.point = point;
    const Vector3 s = Camera::main()->WorldToScreenPoint(point);
    RaycastHit hit;
    if (castAtBoard({s.x, s.y, 0}, hit)) {
        const Ref<board::BoardSegment> segment = hit.collider->gameObject()->GetComponent<board::BoardSegment>();
        landing.onScoringArea = true;
        landing.score = segment->score;
        landing.multiplier = segment->multiplier;
    }
    return landing;
}

bool boardPointUnder(Vector3 screenPoint, Vector3& boardPoint) {
    RaycastHit hit;
    if (!castAtBoard(screenPoint, hit)) return false;
    boardPoint = hit.point;
    return true;
}

}  // namespace game
