// The bare work of a whole run as a process of its own, to time side by
// side with `vantrel --headless </dev/null` (see bench/compare_run.sh).
#include <cstdio>

#include "bare_work.h"

int main()
{
    const raster::Page& page = bare_demonstration();
    int lit = 0;
    for (auto c : page)
        lit += c != 0;
    std::printf("%d\n", lit);
}
