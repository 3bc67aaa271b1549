// Where two rows of pixels differ: what the film and the picture files ask
// of each picture against the one before, row by row.
#pragma once

#include <cstdint>

#include "screen/picture.h"

// The first and the last place where rows `a` and `b` of `n` pixels differ;
// empty when they are the same.
Span differing_part(const uint8_t* a, const uint8_t* b, int n);
