// Checkout hints: the route a player would take to finish a count with the darts left in the
// turn. The table is worked out by tools/make_checkouts.cpp and kept in game/CheckoutTable.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

inline constexpr int checkoutTableSize = 171;  // counts 0 to 170: nothing above 170 finishes
extern const char* const checkoutRoutes[3][checkoutTableSize];

// The suggested darts ("T20", "19", "D12", "BULL") to finish `count` with at most `dartsLeft`
// darts; empty when it cannot be done.
std::vector<std::string> checkoutRoute(int32_t count, int32_t dartsLeft);
// The same route as one line of text, "T20 T19 D12"; empty when there is none.
std::string_view checkoutText(int32_t count, int32_t dartsLeft);

}  // namespace game
