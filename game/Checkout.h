// Checkout hints: the route a player would take to finish a count with the darts left in the
// turn. The table is worked out by tools/make_checkouts.cpp and kept in game/CheckoutTable.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

inline constexpr int checkoutTableSize = 171;  // counts 0 to 170: nothing above 170 finishes
extern const char* const checkoutRoutes[3][checkoutTableSize];

// The suggested darts ("T20", "19", "D12", "BULL") to finish `count` with at most `dartsLeft`
// darts; empty when it cannot be done.
std::vector<std::string> checkoutRoute(int32_t count, int32_t dartsLeft);

}  // namespace game
