// Checked 32-bit arithmetic and the decimal integer parse used for scores and board names.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Sum, difference and product that raise OverflowException instead of wrapping.
int32_t checkedAdd(int32_t a, int32_t b);
int32_t checkedSub(int32_t a, int32_t b);
int32_t checkedMul(int32_t a, int32_t b);

// Parses a decimal integer: optional leading and trailing white space, one optional '+' or '-',
// then one or more digits 0-9. Anything else raises FormatException; a value outside the 32-bit
// range raises OverflowException.
int32_t parseInt(std::string_view text);

}  // namespace engine
