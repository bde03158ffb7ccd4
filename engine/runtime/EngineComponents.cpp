/*
 * Fills a fresh registry with two component types and returns it by value. Each entry joins a type
 * name, a lambda that makes a default-constructed component on the heap, and a list of named
 * member pointers with their numeric limits.
 */
#include "engine/core/Fields.h"

#include "engine/audio/Audio.h"
#include "engine/core/Camera.h"

namespace engine {

ComponentRegistry ComponentRegistry::withEngineTypes() {
    ComponentRegistry registry;
    registry.add({"Camera",
                  [] { return std::make_unique<Camera>(); },
                  {field("fieldOfView", &Camera::fieldOfView).within(1, 179),
                   field("nearClipPlane", &Camera::nearClipPlane).above(0, 1e6),
                   field("farClipPlane", &Camera::farClipPlane).above(0, 1e6),
                   field("aspect", &Camera::aspect).within(0, 100)}});
    registry.add({"AudioSource",
                  [] { return std::make_unique<AudioSource>(); },
                  {field("volume", &AudioSource::volume).within(0, 1)}});
    return registry;
}

}  // namespace engine
