/*
 * Hands out the graphics page itself, or the text screen rendered into `scratch`, which must then
 * outlive the returned reference.
 */
#include "screen/target.h"

const raster::Page& Picture::pixels(raster::Page& scratch) const
{
    if (page)
        return *page;
    text->render(scratch);
    return scratch;
}
