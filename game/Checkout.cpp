/*
 * Looks up a finish by count and darts in hand, and splits its text into single darts.
 */
#include "game/Checkout.h"

#include <string_view>

namespace game {

std::string_view checkoutText(int32_t count, int32_t dartsLeft) {
    if (count < 0 || count >= checkoutTableSize || dartsLeft < 1) return {};
    // Five darts read row 2, as three do; one dart reads row 0.
    return checkoutRoutes[(dartsLeft > 3 ? 3 : dartsLeft) - 1][count];
}

std::vector<std::string> checkoutRoute(int32_t count, int32_t dartsLeft) {
    // The route's darts, separated by spaces (no string streams in the browser's program).
    const std::string_view route = checkoutText(count, dartsLeft);
    std::vector<std::string> out;
    for (size_t at = route.find_first_not_of(' '); at != std::string_view::npos;) {
        const size_t end = route.find(' ', at);
        out.emplace_back(route.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        // After the last dart `end` is npos, so this search also gives npos and the loop ends.
        at = route.find_first_not_of(' ', end);
    }
    return out;
}

}  // namespace game
