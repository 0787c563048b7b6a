// Constraints on the posed skeleton: ik bends one or two bones toward a target, a transform constraint
// pulls bones toward another bone's transform, a path constraint lays bones along a path attachment.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_text.h"

namespace {

// Moves a posed skeleton's bones by one constraint, picked by its index and kind. Ik and local
// transform constraints work out new local values and pass them to SkeletonPose_UpdateBone. World
// transform and path constraints edit the world matrix directly and clear appliedValid, so that
// Bone_Applied has the local values recomputed before they are next read. Path constraints also
// share the pose's one scratch block for spaces, positions and curve lengths. The constraint's mix
// values scale how far a bone goes toward the full result.
constexpr float PI = float(M_PI);
constexpr float DEG_RAD = PI / 180.0f;
constexpr float RAD_DEG = 180.0f / PI;

// Takes off or adds a single turn, so the result lies within half a turn only for inputs up to
// three half turns either way. For example, 3.5 becomes about -2.78.
float Wrap_Radians(float r)
{
    if (r > PI)
        return r - 2 * PI;
    if (r < -PI)
        return r + 2 * PI;
    return r;
}

// Wrapping before a mix makes a partial turn go the short way: 270 becomes -90, so at half mix the
// bone turns -45 rather than 135. As above, only one turn is corrected.
float Wrap_Degrees(float r)
{
    if (r > 180)
        return r - 360;
    if (r < -180)
        return r + 360;
    return r;
}

// Reads of applied values go through here, because the world-space constraints below change a
// bone's matrix without updating them. The reference is to the pose's own bone, so later changes
// to it show through.
SkeletonBone& Bone_Applied(SkeletonPose* pose, int32_t index)
{
    if (!pose->bones[index].appliedValid)
        SkeletonPose_UpdateApplied(pose, index);
    return pose->bones[index];
}

// The bone's world matrix turned by r radians.
void Bone_Turn(SkeletonBone& bone, float r)
{
    float cs = std::cos(r), sn = std::sin(r);
    // The old matrix is copied first, since a and b are overwritten before c and d are worked out
    // from them. The turn multiplies from the left, about the world axes, so the lengths of both
    // axes and the angle between them stay as they were.
    float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
    bone.a = cs * a - sn * c;
    bone.b = cs * b - sn * d;
    bone.c = sn * a + cs * c;
    bone.d = sn * b + cs * d;
}

// ---- ik

void Ik_One(SkeletonPose* pose, int32_t index, float targetX, float targetY, bool compress, bool stretch, bool uniform,
    float alpha)
{
    // Finds the direction from the bone to the target in the space its rotation is measured in,
    // then adds alpha's share of the difference to the applied rotation. Stretching or compressing
    // changes only the scale.
    SkeletonBone& bone = Bone_Applied(pose, index);
    const SkeletonBoneData& data = pose->data->bones[index];
    float m[6];
    SkeletonPose_ParentMatrix(pose, index, m);
    float pa = m[0], pb = m[1], pc = m[2], pd = m[3];
    // Starting from minus the present rotation and shear means that adding the target's angle
    // later gives the turn still needed, not an absolute angle.
    float rotationIK = -bone.appliedShearX - bone.appliedRotation, tx, ty;
    // A root has no parent transform to leave out, so its own mode is ignored.
    int32_t mode = data.parent < 0 ? SKELETON_TRANSFORM_NORMAL : data.transformMode;
    // This mode takes nothing but position from the parent, so the offset to the target is used in
    // world axes without inverting the parent matrix.
    if (mode == SKELETON_TRANSFORM_ONLY_TRANSLATION) {
        tx = targetX - bone.worldX;
        ty = targetY - bone.worldY;
    } else {
        if (mode == SKELETON_TRANSFORM_NO_ROTATION_OR_REFLECTION) {
            float skX = pose->scaleX, skY = SkeletonPose_YDown() ? -pose->scaleY : pose->scaleY;
            // The parent's y axis is rebuilt at right angles to its x axis, keeping the area
            // scale, which removes reflection. The parent's own angle is then added to the turn,
            // because the bone does not inherit it.
            float s = std::fabs(pa * pd - pb * pc) / (pa * pa + pc * pc);
            float sa = pa / skX, sc = pc / skY;
            pb = -sc * s * skX;
            pd = sa * s * skY;
            rotationIK += std::atan2(sc, sa) * RAD_DEG;
        }
        float x = targetX - m[4], y = targetY - m[5];
        float det = pa * pd - pb * pc;
        // A parent squashed to a line or a point has no inverse, so the bone is left as it was.
        if (det == 0)
            return;
        // The inverse of the parent matrix brings the target into the parent's space; subtracting
        // the bone's local position leaves the vector from bone to target.
        tx = (x * pd - y * pb) / det - bone.appliedX;
        ty = (y * pa - x * pc) / det - bone.appliedY;
    }
    rotationIK += std::atan2(ty, tx) * RAD_DEG;
    // A negative x scale makes the bone point backward along its axis, so it needs half a turn
    // more to face the target.
    if (bone.appliedScaleX < 0)
        rotationIK += 180;
    rotationIK = Wrap_Degrees(rotationIK);
    float sx = bone.appliedScaleX, sy = bone.appliedScaleY;
    if (compress || stretch) {
        // These modes do not inherit scale, so the distance is measured in world units. The angle
        // has already been taken from the earlier tx and ty, so replacing them affects only the
        // length test.
        if (mode == SKELETON_TRANSFORM_NO_SCALE || mode == SKELETON_TRANSFORM_NO_SCALE_OR_REFLECTION) {
            tx = targetX - bone.worldX;
            ty = targetY - bone.worldY;
        }
        float b = data.length * sx, dd = std::sqrt(tx * tx + ty * ty);
        // A bone 100 long with its target at 150 and alpha 0.5 gets a factor of 1.25 and reaches
        // 125. The lower bound on b keeps a bone without length from causing a division by zero.
        if (((compress && dd < b) || (stretch && dd > b)) && b > 0.0001f) {
            float s = (dd / b - 1) * alpha + 1;
            sx *= s;
            if (uniform)
                sy *= s;
        }
    }
    SkeletonPose_UpdateBone(pose, index, bone.appliedX, bone.appliedY, bone.appliedRotation + rotationIK * alpha, sx, sy,
        bone.appliedShearX, bone.appliedShearY);
}

// The parent turns, the child bends: the law of cosines for uniformly scaled parents, the nearest point of
// the child's ellipse of reach otherwise. Softness eases the chain's reach near full extension.
void Ik_Two(SkeletonPose* pose, int32_t parentIndex, int32_t childIndex, float targetX, float targetY, int32_t bendDir,
    bool stretch, bool uniform, float softness, float alpha)
{
    // Solves the triangle of parent origin, child origin and target in the space of the parent's
    // own parent. a1 becomes the parent's angle and a2 the child's bend, both in radians until the
    // end; bendDir picks the side on which the joint bends.
    SkeletonBone& parent = Bone_Applied(pose, parentIndex);
    SkeletonBone& child = Bone_Applied(pose, childIndex);
    // With no mix the child is rebuilt from its unconstrained local values, not from the applied
    // ones, and the parent is not written.
    if (alpha == 0) {
        SkeletonPose_UpdateBone(pose, childIndex, child.x, child.y, child.rotation, child.scaleX, child.scaleY,
            child.shearX, child.shearY);
        return;
    }
    float px = parent.appliedX, py = parent.appliedY, psx = parent.appliedScaleX, psy = parent.appliedScaleY;
    // sx and sy keep the signed scale for writing back, while psx, psy and csx are made positive
    // for the geometry. The signs survive as half turns in os1 and os2 and as the mirror sign s2.
    float sx = psx, sy = psy, csx = child.appliedScaleX;
    float os1, os2;
    int32_t s2;
    if (psx < 0) {
        psx = -psx, os1 = 180, s2 = -1;
    } else {
        os1 = 0, s2 = 1;
    }
    if (psy < 0)
        psy = -psy, s2 = -s2;
    if (csx < 0) {
        csx = -csx, os2 = 180;
    } else {
        os2 = 0;
    }
    float cx = child.appliedX, cy, cwx, cwy;
    float a = parent.a, b = parent.b, c = parent.c, d = parent.d;
    // Equal parent scales keep the child's reach a circle; unequal ones turn it into an ellipse.
    // In the second case the child's y is dropped to 0, which puts its origin on the parent's x
    // axis as the ellipse solution needs, and it is written back that way.
    bool u = std::fabs(psx - psy) <= 0.0001f;
    if (!u) {
        cy = 0;
        cwx = a * cx + parent.worldX;
        cwy = c * cx + parent.worldY;
    } else {
        cy = child.appliedY;
        cwx = a * cx + b * cy + parent.worldX;
        cwy = c * cx + d * cy + parent.worldY;
    }
    float m[6];
    // From here a to d hold the matrix the parent itself sits in, no longer the parent's own.
    SkeletonPose_ParentMatrix(pose, parentIndex, m);
    a = m[0], b = m[1], c = m[2], d = m[3];
    float det = a * d - b * c;
    if (det == 0)
        return;
    float id = 1 / det, x = cwx - m[4], y = cwy - m[5];
    // The child's origin relative to the parent's, in that outer space. Its distance l1 is the
    // first side of the triangle, with the parent's scale already in it.
    float dx = (x * d - y * b) * id - px, dy = (y * a - x * c) * id - py;
    float l1 = std::sqrt(dx * dx + dy * dy), l2 = pose->data->bones[childIndex].length * csx, a1, a2;
    // With both origins in one place there is no triangle and l1 could not be divided by. The
    // parent aims alone and the child lies straight along it at rotation 0.
    if (l1 < 0.0001f) {
        Ik_One(pose, parentIndex, targetX, targetY, false, stretch, false, alpha);
        SkeletonPose_UpdateBone(pose, childIndex, cx, cy, 0, child.appliedScaleX, child.appliedScaleY,
            child.appliedShearX, child.appliedShearY);
        return;
    }
    x = targetX - m[4], y = targetY - m[5];
    float tx = (x * d - y * b) * id - px, ty = (y * a - x * c) * id - py;
    float dd = tx * tx + ty * ty;
    if (softness != 0) {
        softness *= psx * (csx + 1) / 2;
        // sd is how far the target has gone past the point where easing begins, one softness short
        // of full reach. With scales of 1, a reach of 100 and softness 10, a target at 100 gives
        // sd 10 and p 0.025, so it is pulled in to 97.5. At 110 it is pulled in to exactly 100,
        // and beyond that it stays at the full reach.
        float td = std::sqrt(dd), sd = td - l1 - l2 * psy + softness;
        if (sd > 0) {
            float p = std::fmin(1.0f, sd / (softness * 2)) - 1;
            p = (sd - softness * (1 - p * p)) / td;
            tx -= p * tx, ty -= p * ty;
            dd = tx * tx + ty * ty;
        }
    }
    bool solved = false;
    if (u) {
        l2 *= psx;
        // The law of cosines gives the bend: sides 3 and 4 with the target at 5 give cs 0, a right
        // angle. Below -1 the target is too near and the child folds back; above 1 it is out of
        // reach and the chain lies straight. The clamps also keep acos within its domain.
        float cs = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        if (cs < -1) {
            cs = -1;
        } else if (cs > 1) {
            cs = 1;
            if (stretch) {
                // Only the parent is scaled to make up the missing distance. A reach of 100 with
                // the target at 120 gives 1.2 at full alpha.
                float s = (std::sqrt(dd) / (l1 + l2) - 1) * alpha + 1;
                sx *= s;
                if (uniform)
                    sy *= s;
            }
        }
        a2 = std::acos(cs) * float(bendDir);
        // a and b are the chain's tip with the parent unturned. The atan2 takes the cross and dot
        // products of tip and target, which is the turn from one to the other: tip (3, 4) and
        // target (5, 0) give about -53 degrees.
        a = l1 + l2 * cs;
        b = l2 * std::sin(a2);
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
        solved = true;
    } else {
        // The child's tip sweeps an ellipse with half axes a and b centred l1 along the x axis.
        // Putting the circle of the target's distance into its equation leaves a quadratic in x,
        // with c2, c1 and c as its coefficients.
        a = psx * l2, b = psy * l2;
        float aa = a * a, bb = b * b, ta = std::atan2(ty, tx);
        c = bb * l1 * l1 + aa * dd - aa * bb;
        float c1 = -2 * bb * l1, c2 = bb - aa;
        d = c1 * c1 - 4 * c2 * c;
        if (d >= 0) {
            float q = std::sqrt(d);
            // Giving the root the sign of c1 makes the sum below add two like-signed numbers,
            // which avoids losing digits when they are nearly equal. The second solution then
            // comes from c / q.
            if (c1 < 0)
                q = -q;
            q = -(c1 + q) / 2;
            float r0 = q / c2, r1 = c / q;
            float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            // An x beyond the target's distance would put a negative number under the square root,
            // so it falls through to the nearest point search.
            if (r * r <= dd) {
                y = std::sqrt(dd - r * r) * float(bendDir);
                a1 = ta - std::atan2(y, r);
                // Dividing by the parent's scales turns the point on the ellipse back into the
                // child's angle in the parent's unscaled frame.
                a2 = std::atan2(y / psy, (r - l1) / psx);
                solved = true;
            }
        }
        // The circle misses the ellipse, so the chain takes the ellipse's nearest or farthest
        // point from the parent. The candidates start as the two ends on the x axis.
        if (!solved) {
            float minAngle = PI, minX = l1 - a, minDist = minX * minX, minY = 0;
            float maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
            // This is the cosine at which the distance from the parent's origin to the ellipse
            // stops changing. Outside -1 to 1 there is no such point and the two axis ends stand.
            c = -a * l1 / (aa - bb);
            if (c >= -1 && c <= 1) {
                c = std::acos(c);
                x = a * std::cos(c) + l1;
                y = b * std::sin(c);
                d = x * x + y * y;
                if (d < minDist)
                    minAngle = c, minDist = d, minX = x, minY = y;
                if (d > maxDist)
                    maxAngle = c, maxDist = d, maxX = x, maxY = y;
            }
            // The squared target distance is compared with the middle of the two extremes, which
            // tells a target that is too near from one too far away.
            if (dd <= (minDist + maxDist) / 2) {
                a1 = ta - std::atan2(minY * float(bendDir), minX);
                a2 = minAngle * float(bendDir);
            } else {
                a1 = ta - std::atan2(maxY * float(bendDir), maxX);
                a2 = maxAngle * float(bendDir);
            }
        }
    }
    // A child set off the parent's x axis is seen from the parent at this angle, 45 degrees for an
    // offset of (10, 10). The parent turns that much less and the child that much more, so the
    // child's origin lands on the solved side.
    float os = std::atan2(cy, cx) * float(s2);
    float rotation = parent.appliedRotation;
    a1 = Wrap_Degrees((a1 - os) * RAD_DEG + os1 - rotation);
    // The parent is written before the child, whose transform builds on it. Its shear is set to 0
    // on both axes.
    SkeletonPose_UpdateBone(pose, parentIndex, px, py, rotation + a1 * alpha, sx, sy, 0, 0);
    rotation = child.appliedRotation;
    a2 = Wrap_Degrees(((a2 + os) * RAD_DEG - child.appliedShearX) * float(s2) + os2 - rotation);
    SkeletonPose_UpdateBone(pose, childIndex, cx, cy, rotation + a2 * alpha, child.appliedScaleX, child.appliedScaleY,
        child.appliedShearX, child.appliedShearY);
}

void Ik_Apply(SkeletonPose* pose, const SkeletonConstraintData& data, const SkeletonConstraint& c)
{
    // The target's world position is read as it stands now, so what earlier constraints did to
    // that bone counts. values[0] is the mix and values[1] the softness; for two bones the list
    // must hold the parent first, then the child.
    const SkeletonBone& target = pose->bones[data.target];
    if (data.boneCount == 1)
        Ik_One(pose, data.bones[0], target.worldX, target.worldY, c.compress, c.stretch, data.uniform, c.values[0]);
    else
        Ik_Two(pose, data.bones[0], data.bones[1], target.worldX, target.worldY, c.bendDirection, c.stretch,
            data.uniform, c.values[1], c.values[0]);
}

// ---- transform

void TransformConstraint_World(SkeletonPose* pose, const SkeletonConstraintData& data, const SkeletonConstraint& c)
{
    // Each part works on the matrix left by the one before it: turn, move, scale, then shear. The
    // target is not written here, so its angle and offsets are worked out once for the whole list.
    float rotateMix = c.values[0], translateMix = c.values[1], scaleMix = c.values[2], shearMix = c.values[3];
    const SkeletonBone& target = pose->bones[data.target];
    float ta = target.a, tb = target.b, tc = target.c, td = target.d;
    // Turns degrees into radians, with the sign flipped for a mirrored target so that the offsets
    // turn along with it.
    float reflect = ta * td - tb * tc > 0 ? DEG_RAD : -DEG_RAD;
    float offsetRotation = data.offsetRotation * reflect, offsetShearY = data.offsetShearY * reflect;
    // The offset is given in the target's own axes, so it moves with the target's rotation and
    // scale.
    float targetX = ta * data.offsetX + tb * data.offsetY + target.worldX;
    float targetY = tc * data.offsetX + td * data.offsetY + target.worldY;
    float targetRotation = rotateMix != 0 || shearMix > 0 ? std::atan2(tc, ta) : 0;
    for (int32_t i = 0; i < data.boneCount; i++) {
        SkeletonBone& bone = pose->bones[data.bones[i]];
        if (rotateMix != 0) {
            // Relative mode adds the target's whole angle to the bone; otherwise the turn is only
            // the difference from the bone's present angle.
            float r = data.relative ? targetRotation + offsetRotation
                                    : targetRotation - std::atan2(bone.c, bone.a) + offsetRotation;
            Bone_Turn(bone, Wrap_Radians(r) * rotateMix);
        }
        if (translateMix != 0) {
            if (data.relative) {
                bone.worldX += targetX * translateMix;
                bone.worldY += targetY * translateMix;
            } else {
                bone.worldX += (targetX - bone.worldX) * translateMix;
                bone.worldY += (targetY - bone.worldY) * translateMix;
            }
        }
        if (scaleMix > 0) {
            float sx = std::sqrt(bone.a * bone.a + bone.c * bone.c), tsx = std::sqrt(ta * ta + tc * tc);
            float sy = std::sqrt(bone.b * bone.b + bone.d * bone.d), tsy = std::sqrt(tb * tb + td * td);
            float fx, fy;
            if (data.relative) {
                // Relative mode multiplies: a target scale of 2 at half mix gives 1.5. The other
                // branch closes the gap: from 1 toward 3 at half mix gives 2. An axis with almost
                // no length keeps a factor of 1, since it cannot be divided by.
                fx = (tsx - 1 + data.offsetScaleX) * scaleMix + 1;
                fy = (tsy - 1 + data.offsetScaleY) * scaleMix + 1;
            } else {
                fx = sx > 0.00001f ? (sx + (tsx - sx + data.offsetScaleX) * scaleMix) / sx : 1;
                fy = sy > 0.00001f ? (sy + (tsy - sy + data.offsetScaleY) * scaleMix) / sy : 1;
            }
            bone.a *= fx, bone.c *= fx;
            bone.b *= fy, bone.d *= fy;
        }
        if (shearMix > 0) {
            float b = bone.b, d = bone.d, by = std::atan2(d, b);
            // Shear is the angle between the two axes, a right angle when there is none. Only the
            // y axis is turned, and its old length is put back afterwards so that the scale does
            // not change.
            float targetShear = std::atan2(td, tb) - targetRotation;
            float r = data.relative ? by + (Wrap_Radians(targetShear) - PI / 2 + offsetShearY) * shearMix
                                    : by + (Wrap_Radians(targetShear - (by - std::atan2(bone.c, bone.a))) + offsetShearY)
                                               * shearMix;
            float s = std::sqrt(b * b + d * d);
            bone.b = std::cos(r) * s;
            bone.d = std::sin(r) * s;
        }
        // The local values no longer match the edited matrix, so the next Bone_Applied has to
        // recompute them.
        bone.appliedValid = false;
    }
}

// Mixes the applied local values and rebuilds each bone from them, so the result follows the
// parent instead of being fixed in world space. A mix of 0 leaves its value as it was, which is
// why no part is tested for it; shearX passes through unchanged.
void TransformConstraint_Local(SkeletonPose* pose, const SkeletonConstraintData& data, const SkeletonConstraint& c)
{
    float rotateMix = c.values[0], translateMix = c.values[1], scaleMix = c.values[2], shearMix = c.values[3];
    const SkeletonBone& target = Bone_Applied(pose, data.target);
    for (int32_t i = 0; i < data.boneCount; i++) {
        const SkeletonBone& bone = Bone_Applied(pose, data.bones[i]);
        float rotation = bone.appliedRotation, x = bone.appliedX, y = bone.appliedY;
        float scaleX = bone.appliedScaleX, scaleY = bone.appliedScaleY, shearY = bone.appliedShearY;
        if (data.relative) {
            rotation += (target.appliedRotation + data.offsetRotation) * rotateMix;
            x += (target.appliedX + data.offsetX) * translateMix;
            y += (target.appliedY + data.offsetY) * translateMix;
            scaleX *= (target.appliedScaleX - 1 + data.offsetScaleX) * scaleMix + 1;
            scaleY *= (target.appliedScaleY - 1 + data.offsetScaleY) * scaleMix + 1;
            shearY += (target.appliedShearY + data.offsetShearY) * shearMix;
        } else {
            // Unlike Wrap_Degrees, the rounding below removes any number of full turns: 350
            // becomes -10 and 730 becomes 10.
            float r = target.appliedRotation - rotation + data.offsetRotation;
            r -= std::floor(r / 360 + 0.5f) * 360;  // the short way round
            rotation += r * rotateMix;
            x += (target.appliedX - x + data.offsetX) * translateMix;
            y += (target.appliedY - y + data.offsetY) * translateMix;
            scaleX += (target.appliedScaleX - scaleX + data.offsetScaleX) * scaleMix;
            scaleY += (target.appliedScaleY - scaleY + data.offsetScaleY) * scaleMix;
            float s = target.appliedShearY - shearY + data.offsetShearY;
            s -= std::floor(s / 360 + 0.5f) * 360;
            shearY += s * shearMix;
        }
        SkeletonPose_UpdateBone(pose, data.bones[i], x, y, rotation, scaleX, scaleY, bone.appliedShearX, shearY);
    }
}

// ---- path

void PathConstraint_Before(float p, const float* temp, float* out)
{
    // Extends the path in a straight line before its start, along the direction from the first
    // point to its handle. p is negative here: start (0, 0), handle (10, 0) and p -5 give (-5, 0).
    float x1 = temp[0], y1 = temp[1], r = std::atan2(temp[3] - y1, temp[2] - x1);
    out[0] = x1 + p * std::cos(r), out[1] = y1 + p * std::sin(r), out[2] = r;
}

void PathConstraint_After(float p, const float* temp, float* out)
{
    // The same past the end, where p is the distance beyond the last point and the direction runs
    // from its incoming handle.
    float x1 = temp[2], y1 = temp[3], r = std::atan2(y1 - temp[1], x1 - temp[0]);
    out[0] = x1 + p * std::cos(r), out[1] = y1 + p * std::sin(r), out[2] = r;
}

// The point at p of the cubic Bézier (and its tangent's angle when asked for).
void PathConstraint_Curve(float p, const float* v, float* out, bool tangents)
{
    float x1 = v[0], y1 = v[1], cx1 = v[2], cy1 = v[3], cx2 = v[4], cy2 = v[5], x2 = v[6], y2 = v[7];
    // A curve of zero length makes its fraction 0 / 0, which is not a number; that case takes the
    // start point too, instead of spreading into the bones.
    if (p == 0 || std::isnan(p)) {
        out[0] = x1, out[1] = y1, out[2] = std::atan2(cy1 - y1, cx1 - x1);
        return;
    }
    float tt = p * p, ttt = tt * p, u = 1 - p, uu = u * u, uuu = uu * u;
    float ut = u * p, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * p;
    float x = x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt, y = y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt;
    out[0] = x, out[1] = y;
    if (!tangents)
        return;
    // This near the start the two points compared below almost coincide, so the direction to the
    // first handle is used instead. Otherwise the angle runs from the quadratic through the first
    // three control points to the curve point, a line that lies along the tangent.
    if (p < 0.001f)
        out[2] = std::atan2(cy1 - y1, cx1 - x1);
    else
        out[2] = std::atan2(y - (y1 * uu + cy1 * ut * 2 + cy2 * tt), x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
}

// A place on a closed path of that length, wrapped into it.
float PathConstraint_Wrap(float p, float length)
{
    // fmod keeps the sign of p, so a negative place needs one length added: -30 on a path of 100
    // becomes 70.
    p = std::fmod(p, length);
    return p < 0 ? p + length : p;
}

// The curve of the lengths that holds p, and p made a fraction of it.
int32_t PathConstraint_FindCurve(const float* lengths, int32_t curve, float* p)
{
    // The lengths are running totals up to each curve's end. With 40 and 100, a p of 70 gives
    // curve 1 and the fraction 0.5. Nothing bounds the search, so p must not exceed the last
    // total; callers wrap it or handle the overrun first.
    for (;; curve++) {
        float length = lengths[curve];
        if (*p > length)
            continue;
        *p = curve == 0 ? *p / length : (*p - lengths[curve - 1]) / (length - lengths[curve - 1]);
        return curve;
    }
}

// Positions (x, y, angle) along the path for every space: the path's stored lengths, or, at constant
// speed, lengths measured on its curves so equal spaces are equal distances.
void PathConstraint_Positions(SkeletonPose* pose, const SkeletonConstraintData& data, const SkeletonConstraint& c,
    const SkeletonAttachment* path, float* spaces, int32_t spacesCount, bool tangents, float* out, float* world,
    float* curves)
{
    bool percentPosition = data.positionMode == SKELETON_POSITION_PERCENT;
    bool percentSpacing = data.spacingMode == SKELETON_SPACING_PERCENT;
    float position = c.values[0];
    bool closed = path->closed;
    int32_t verticesLength = path->worldVerticesLength, curveCount = verticesLength / 6;
    SkeletonPose_VertexWorldVertices(pose, data.target, path, world);
    if (!path->constantSpeed) {
        // curveCount becomes the index of the last curve. Four points take 24 floats: closed they
        // make four curves, so 3; open they make three, so 2.
        curveCount -= closed ? 1 : 2;
        const float* lengths = path->lengths;
        float pathLength = lengths[curveCount];
        if (percentPosition)
            position *= pathLength;
        if (percentSpacing)
            for (int32_t i = 1; i < spacesCount; i++)
                spaces[i] *= pathLength;
        float temp[8];
        for (int32_t i = 0, o = 0, curve = 0; i < spacesCount; i++, o += 3) {
            float space = spaces[i];
            // The spaces add up, so each position is measured from the one before it, even where
            // that one was wrapped or lay off the path.
            position += space;
            float p = position;
            if (closed) {
                p = PathConstraint_Wrap(p, pathLength);
                curve = 0;
            } else if (p < 0) {
                // The world points run handle, point, handle, so skipping two floats gives the
                // first point and its outgoing handle. Six floats from the end are the last
                // point's incoming handle and the point itself.
                PathConstraint_Before(p, world + 2, out + o);
                continue;
            } else if (p > pathLength) {
                PathConstraint_After(p - pathLength, world + verticesLength - 6, out + o);
                continue;
            }
            curve = PathConstraint_FindCurve(lengths, curve, &p);
            if (closed && curve == curveCount) {
                // The closing curve lies across the array's ends: the last point and its outgoing
                // handle, then the first point's incoming handle and that point.
                std::memcpy(temp, world + verticesLength - 4, 4 * sizeof(float));
                std::memcpy(temp + 4, world, 4 * sizeof(float));
            } else {
                std::memcpy(temp, world + curve * 6 + 2, 8 * sizeof(float));
            }
            // A space of 0 leaves two positions at one place with no direction between them, so
            // the angle is worked out there whatever the mode.
            PathConstraint_Curve(p, temp, out + o, tangents || (i > 0 && space == 0));
        }
        return;
    }
    // Constant speed: the curves as one run of points, x1 y1 then cx1 cy1 cx2 cy2 x2 y2 per curve.
    if (closed) {  // from the first point round to it again
        // The first handle is saved before the move overwrites it, then becomes the last curve's
        // second handle, with the first point repeated behind it. The run ends up two floats
        // longer than the path, which PathConstraint_Apply reserves.
        float first[2] = {world[0], world[1]};
        std::memmove(world, world + 2, size_t(verticesLength - 2) * sizeof(float));
        world[verticesLength - 2] = first[0], world[verticesLength - 1] = first[1];
        world[verticesLength] = world[0], world[verticesLength + 1] = world[1];
        verticesLength += 2;
    } else {  // from the first point to the last
        // The outer handles of the first and last points shape no curve and are dropped, two
        // floats at each end.
        curveCount--;
        verticesLength -= 4;
        std::memmove(world, world + 2, size_t(verticesLength) * sizeof(float));
    }
    float pathLength = 0;
    float x1 = world[0], y1 = world[1];
    for (int32_t i = 0, w = 2; i < curveCount; i++, w += 6) {
        float cx1 = world[w], cy1 = world[w + 1], cx2 = world[w + 2], cy2 = world[w + 3], x2 = world[w + 4],
              y2 = world[w + 5];
        // Each curve is measured as four chords. Forward differences give the chords by addition
        // alone; with a step h of 1/4, the factors are 3h² = 0.1875 and 6h³ = 0.09375.
        float tmpx = (x1 - cx1 * 2 + cx2) * 0.1875f, tmpy = (y1 - cy1 * 2 + cy2) * 0.1875f;
        float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.09375f, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.09375f;
        float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
        float dfx = (cx1 - x1) * 0.75f + tmpx + dddfx * 0.16666667f, dfy = (cy1 - y1) * 0.75f + tmpy + dddfy * 0.16666667f;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx, dfy += ddfy, ddfx += dddfx, ddfy += dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx, dfy += ddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx + dddfx, dfy += ddfy + dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        curves[i] = pathLength;
        x1 = x2, y1 = y2;
    }
    if (percentPosition)
        position *= pathLength;
    else
        position *= pathLength / path->lengths[curveCount - 1];
    if (percentSpacing)
        for (int32_t i = 1; i < spacesCount; i++)
            spaces[i] *= pathLength;
    float segments[10], curveLength = 0;
    int32_t prevCurve = -1;
    for (int32_t i = 0, o = 0, curve = 0, segment = 0; i < spacesCount; i++, o += 3) {
        float space = spaces[i];
        position += space;
        float p = position;
        if (closed) {
            p = PathConstraint_Wrap(p, pathLength);
            curve = 0;
        } else if (p < 0) {
            PathConstraint_Before(p, world, out + o);
            continue;
        } else if (p > pathLength) {
            PathConstraint_After(p - pathLength, world + verticesLength - 4, out + o);
            continue;
        }
        curve = PathConstraint_FindCurve(curves, curve, &p);
        const float* v = world + curve * 6;
        // Several positions often fall on one curve, so its table is kept until the curve changes.
        // The factors are those of the four chords above with a step of 1/10.
        if (curve != prevCurve) {  // the curve's ten segment lengths, by forward differences
            prevCurve = curve;
            float cx1 = v[2], cy1 = v[3], cx2 = v[4], cy2 = v[5];
            float ax = v[0], ay = v[1], bx = v[6], by = v[7];
            float tmpx = (ax - cx1 * 2 + cx2) * 0.03f, tmpy = (ay - cy1 * 2 + cy2) * 0.03f;
            float dddfx = ((cx1 - cx2) * 3 - ax + bx) * 0.006f, dddfy = ((cy1 - cy2) * 3 - ay + by) * 0.006f;
            float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
            float dfx = (cx1 - ax) * 0.3f + tmpx + dddfx * 0.16666667f, dfy = (cy1 - ay) * 0.3f + tmpy + dddfy * 0.16666667f;
            curveLength = std::sqrt(dfx * dfx + dfy * dfy);
            segments[0] = curveLength;
            for (int32_t k = 1; k < 8; k++) {
                dfx += ddfx, dfy += ddfy, ddfx += dddfx, ddfy += dddfy;
                curveLength += std::sqrt(dfx * dfx + dfy * dfy);
                segments[k] = curveLength;
            }
            dfx += ddfx, dfy += ddfy;
            curveLength += std::sqrt(dfx * dfx + dfy * dfy);
            segments[8] = curveLength;
            dfx += ddfx + dddfx, dfy += ddfy + dddfy;
            curveLength += std::sqrt(dfx * dfx + dfy * dfy);
            segments[9] = curveLength;
            segment = 0;
        }
        p *= curveLength;
        // Turns distance into the curve's parameter: halfway through segment 3 gives 3.5, and a
        // tenth of that, 0.35, goes to the curve. The last segment takes whatever is left, so
        // rounding cannot run past the table.
        for (;; segment++) {
            float length = segments[segment];
            if (p > length && segment < 9)
                continue;
            p = segment == 0 ? p / length : segment + (p - segments[segment - 1]) / (length - segments[segment - 1]);
            break;
        }
        PathConstraint_Curve(p * 0.1f, v, out + o, tangents || (i > 0 && space == 0));
    }
}

// The block only grows, and growing discards its contents, so pointers from an earlier call may
// then be dead. Callers must take all they need in one call.
float* Pose_Scratch(SkeletonPose* pose, int32_t floats)
{
    if (pose->scratchCapacity < floats) {
        MemoryManager::Free(pose->scratch);
        pose->scratch = SkeletonText_Array<float>(size_t(floats));
        pose->scratchCapacity = floats;
    }
    return pose->scratch;
}

void PathConstraint_Apply(SkeletonPose* pose, const SkeletonConstraintData& data, const SkeletonConstraint& c)
{
    // The constraint acts only while the target slot holds a path, which may change as the slot's
    // attachment does.
    const SkeletonAttachment* path = pose->slots[data.target].attachment;
    if (!path || path->kind != SKELETON_ATTACHMENT_PATH)
        return;
    float rotateMix = c.values[2], translateMix = c.values[3];
    if (rotateMix <= 0 && translateMix <= 0)
        return;
    bool percentSpacing = data.spacingMode == SKELETON_SPACING_PERCENT;
    bool tangents = data.rotateMode == SKELETON_ROTATE_TANGENT, scale = data.rotateMode == SKELETON_ROTATE_CHAIN_SCALE;
    // With tangents each bone needs only its own position. The chain modes aim a bone at the next
    // position, so they need one more.
    int32_t boneCount = data.boneCount, spacesCount = tangents ? boneCount : boneCount + 1;
    int32_t worldLength = path->worldVerticesLength + 2;
    // One block is cut into five arrays. The two floats after the positions cover the tangent
    // mode, where the last bone's loop pass reads an x and y beyond its own triple.
    float* spaces = Pose_Scratch(pose, spacesCount + boneCount + spacesCount * 3 + 2 + worldLength + path->lengthCount);
    float* lengths = spaces + spacesCount;
    float* positions = lengths + boneCount;
    float* world = positions + spacesCount * 3 + 2;
    float* curves = world + worldLength;
    float spacing = c.values[1];
    spaces[0] = 0;
    if (scale || !percentSpacing) {
        for (int32_t i = 0, n = spacesCount - 1; i < n; i++) {
            const SkeletonBone& bone = pose->bones[data.bones[i]];
            float setupLength = pose->data->bones[data.bones[i]].length;
            // The bone's present world length along its x axis, so earlier scaling counts toward
            // the spacing.
            float x = setupLength * bone.a, y = setupLength * bone.c, length = std::sqrt(x * x + y * y);
            // A bone with practically no length gets a space of 0 and shares the next position,
            // which also avoids dividing by its setup length. Otherwise, in length mode, setup 50,
            // spacing 10 and world length 100 give 60 * 100 / 50 = 120.
            lengths[i] = setupLength < 0.00001f ? 0 : length;
            if (setupLength < 0.00001f)
                spaces[i + 1] = 0;
            else if (percentSpacing)
                spaces[i + 1] = spacing;
            else
                spaces[i + 1] =
                    (data.spacingMode == SKELETON_SPACING_LENGTH ? setupLength + spacing : spacing) * length / setupLength;
        }
    } else {
        for (int32_t i = 1; i < spacesCount; i++)
            spaces[i] = spacing;
    }
    PathConstraint_Positions(pose, data, c, path, spaces, spacesCount, tangents, positions, world, curves);
    float boneX = positions[0], boneY = positions[1], offsetRotation = data.offsetRotation;
    bool tip;
    if (offsetRotation == 0) {
        // In plain chain mode without an offset, the next bone starts at this bone's actual tip,
        // so the chain stays joined even where bone and path lengths differ.
        tip = data.rotateMode == SKELETON_ROTATE_CHAIN;
    } else {
        tip = false;
        const SkeletonBone& p = pose->bones[pose->data->slots[data.target].boneIndex];
        // The offset is turned into radians and flipped when the path's bone is mirrored.
        offsetRotation *= p.a * p.d - p.b * p.c > 0 ? DEG_RAD : -DEG_RAD;
    }
    for (int32_t i = 0, p = 3; i < boneCount; i++, p += 3) {
        SkeletonBone& bone = pose->bones[data.bones[i]];
        // boneX and boneY are where this bone should start: the path position, or in tip mode that
        // position shifted by the previous bone's overshoot.
        bone.worldX += (boneX - bone.worldX) * translateMix;
        bone.worldY += (boneY - bone.worldY) * translateMix;
        float x = positions[p], y = positions[p + 1], dx = x - boneX, dy = y - boneY;
        if (scale && lengths[i] != 0) {
            // Scales the bone along its x axis to span the gap to the next position: a gap of 120
            // for a length of 100 gives 1.2 at full mix. The rotation mix drives this as well.
            float s = (std::sqrt(dx * dx + dy * dy) / lengths[i] - 1) * rotateMix + 1;
            bone.a *= s, bone.c *= s;
        }
        boneX = x, boneY = y;
        if (rotateMix > 0) {
            float a = bone.a, cc = bone.c, r;
            // positions[p - 1] is this bone's own tangent angle and positions[p + 2] that of the
            // next position, computed because its space is 0. In other cases the bone points along
            // the line between the two.
            if (tangents)
                r = positions[p - 1];
            else if (spaces[i + 1] == 0)
                r = positions[p + 2];
            else
                r = std::atan2(dy, dx);
            r -= std::atan2(cc, a);
            if (tip) {
                float cs = std::cos(r), sn = std::sin(r), length = pose->data->bones[data.bones[i]].length;
                // Shifts the next start by the difference between the turned bone and the gap. A
                // bone 100 long over a gap of 80 in the same direction puts it 20 past the path
                // position at full mix.
                boneX += (length * (cs * a - sn * cc) - dx) * rotateMix;
                boneY += (length * (sn * a + cs * cc) - dy) * rotateMix;
            } else {
                r += offsetRotation;
            }
            Bone_Turn(bone, Wrap_Radians(r) * rotateMix);
        }
        bone.appliedValid = false;
    }
}

} // namespace

// Works on the pose as earlier constraints left it, so the order of the calls affects the result.
// Kinds other than ik and transform are treated as paths.
void SkeletonConstraint_Apply(SkeletonPose* pose, int32_t index)
{
    const SkeletonConstraintData& data = pose->data->constraints[index];
    const SkeletonConstraint& c = pose->constraints[index];
    switch (data.kind) {
    case SKELETON_CONSTRAINT_IK:
        Ik_Apply(pose, data, c);
        break;
    case SKELETON_CONSTRAINT_TRANSFORM:
        if (data.local)
            TransformConstraint_Local(pose, data, c);
        else
            TransformConstraint_World(pose, data, c);
        break;
    default:
        PathConstraint_Apply(pose, data, c);
        break;
    }
}
