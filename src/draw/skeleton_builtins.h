// The skeleton-sprite builtins: animations, skins, attachments, slots, bones, bounds, lists and the
// skeleton draws, over the calling instance's skeleton state and the sprite's skeleton data.
#pragma once
#include "core/builtin_record.h"

struct SkeletonNatives {
    BuiltinFunction animationSet, animationGet, animationMix, animationSetExt, animationGetExt, animationGetDuration,
        animationGetFrames, animationClear, skinSet, skinGet, attachmentSet, attachmentGet, attachmentCreate,
        attachmentCreateColour, collisionDrawSet, boneDataGet, boneDataSet, boneStateGet, boneStateSet, draw,
        drawTime, drawInstance, drawCollision, enableBlendModes, getEnableBlendModes, animationList, skinList,
        boneList, slotList, slotData, slotDataInstance, slotColourSet, slotColourGet, slotAlphaGet,
        animationGetFrame, animationSetFrame, animationGetEventFrames, getMinMax, getNumBounds, getBounds, findSlot;
};

extern const SkeletonNatives g_SkeletonNatives;
