// Readable vectors in test failure messages.
#pragma once

#include "engine/core/Math.h"

#include <string>

namespace testing_support {

inline std::string str(const engine::Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

}  // namespace testing_support
