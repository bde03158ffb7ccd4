#include "game/Checkout.h"

#include <sstream>

namespace game {

std::vector<std::string> checkoutRoute(int32_t count, int32_t dartsLeft) {
    if (count < 0 || count >= checkoutTableSize || dartsLeft < 1) return {};
    const int darts = dartsLeft > 3 ? 3 : dartsLeft;
    std::istringstream route(checkoutRoutes[darts - 1][count]);
    std::vector<std::string> out;
    for (std::string dart; route >> dart;) out.push_back(dart);
    return out;
}

}  // namespace game
