// Work on rows of colour numbers that every picture of a film goes through:
// where two rows differ, how often the colour changes along a row, a row of
// changes over what was there. Thirty-two pixels at a time where the
// processor can; the results are the same either way.
#pragma once

#include <cstdint>

#include "screen/picture.h"

namespace rows {

// The first and the last place where rows `a` and `b` of `n` pixels differ;
// empty when they are the same.
Span difference(const uint8_t* a, const uint8_t* b, int n);

// How often the colour changes between pixels `from` and `to` of `row`:
// the pixels x in [from, to) with row[x] != row[x + 1].
long edges(const uint8_t* row, int from, int to);

// `now` where it differs from `was`, `transparent` where it does not: `n`
// pixels into `out`.
void see_through(const uint8_t* now, const uint8_t* was, int n, uint8_t transparent, uint8_t* out);

}  // namespace rows
