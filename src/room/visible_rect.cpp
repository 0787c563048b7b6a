// The visible rectangle of the transform state.
#include "room/visible_rect.h"

#include "gpu/batch.h"

VisibleRect Room_CurrentVisibleRect()
{
    const int32_t* r = g_Transform.visible;
    return VisibleRect{r[0], r[1], r[2], r[3]};
}
