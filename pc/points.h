// The learner's trace: every point the program projects, with each stage of
// its way, for an output that keeps them.
#pragma once

#include "screen/sink.h"

namespace pc {

// On while an output keeps the points. The drawing functions look at it once
// a point, so that a run without that output does no more than before.
inline bool points_traced = false;

void trace_point(const TracedPoint& point);

}  // namespace pc
