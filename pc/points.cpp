/*
 * Passes each projected point on to the machine for tracing.
 */
#include "pc/points.h"

#include "pc/machine.h"

namespace pc {

void trace_point(const TracedPoint& point) { machine().trace_point(point); }

}  // namespace pc
