#include "engine/platform/headless/HeadlessPlatform.h"

namespace engine::platform {

bool HeadlessBackend::pollEvents(std::vector<InputEvent>& events) {
    events.insert(events.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return true;
}

}  // namespace engine::platform
