#include "engine/core/Fields.h"

#include "engine/audio/Audio.h"
#include "engine/core/Camera.h"

namespace engine {

ComponentRegistry ComponentRegistry::withEngineTypes() {
    ComponentRegistry registry;
    registry.add({"Camera",
                  [] { return std::make_unique<Camera>(); },
                  {field("fieldOfView", &Camera::fieldOfView), field("nearClipPlane", &Camera::nearClipPlane),
                   field("farClipPlane", &Camera::farClipPlane), field("aspect", &Camera::aspect)}});
    registry.add(
        {"AudioSource", [] { return std::make_unique<AudioSource>(); }, {field("volume", &AudioSource::volume)}});
    return registry;
}

}  // namespace engine
