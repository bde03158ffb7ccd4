#include "game/Checkout.h"

#include <sstream>

namespace game {

std::string_view checkoutText(int32_t count, int32_t dartsLeft) {
    if (count < 0 || count >= checkoutTableSize || dartsLeft < 1) return {};
    return checkoutRoutes[(dartsLeft > 3 ? 3 : dartsLeft) - 1][count];
}

std::vector<std::string> checkoutRoute(int32_t count, int32_t dartsLeft) {
    std::istringstream route{std::string(checkoutText(count, dartsLeft))};
    std::vector<std::string> out;
    for (std::string dart; route >> dart;) out.push_back(dart);
    return out;
}

}  // namespace game
