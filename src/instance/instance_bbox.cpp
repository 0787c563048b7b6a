// CInstance bounding box: the transformed frame rectangle of its mask or sprite.
#include "instance/instance.h"

#include <algorithm>
#include <cmath>

#include "draw/sprite_table.h"

void CInstance::Compute_BoundingBox(bool force)
{
    if (!force && !(m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY))
        return;
    m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    const CSprite* sprite = Sprite_Data(i_maskindex >= 0 ? i_maskindex : i_spriteindex);
    if (!sprite || sprite->m_width <= 0 || sprite->m_height <= 0) {
        int32_t x = static_cast<int32_t>(std::lrint(i_x));
        int32_t y = static_cast<int32_t>(std::lrint(i_y));
        i_bbox = InstanceBox{x, y, x, y};
        return;
    }
    double left = -sprite->m_xOrigin * static_cast<double>(i_imagescalex);
    double right = (sprite->m_width - sprite->m_xOrigin) * static_cast<double>(i_imagescalex);
    double top = -sprite->m_yOrigin * static_cast<double>(i_imagescaley);
    double bottom = (sprite->m_height - sprite->m_yOrigin) * static_cast<double>(i_imagescaley);
    double a = i_imageangle * 3.14159265358979323846 / 180.0;
    double c = std::cos(a), s = std::sin(a);
    double xs[4] = {left, right, left, right};
    double ys[4] = {top, top, bottom, bottom};
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (int i = 0; i < 4; i++) {
        // Angles turn counter-clockwise on a y-down screen.
        double x = xs[i] * c + ys[i] * s;
        double y = -xs[i] * s + ys[i] * c;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    i_bbox.left = static_cast<int32_t>(std::lrint(i_x + minX));
    i_bbox.top = static_cast<int32_t>(std::lrint(i_y + minY));
    i_bbox.right = std::max(i_bbox.left, static_cast<int32_t>(std::lrint(i_x + maxX)) - 1);
    i_bbox.bottom = std::max(i_bbox.top, static_cast<int32_t>(std::lrint(i_y + maxY)) - 1);
}
