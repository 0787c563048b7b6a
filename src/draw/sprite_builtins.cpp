// The sprite builtins that read and change sprite records: getters, offset, box and mask setters, speed,
// duplicate, assign and merge with their kind checks.
#include "draw/sprite_builtins.h"

#include "anim/sequence.h"
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "draw/sprite_masks.h"
#include "draw/sprite_record.h"
#include "draw/sprite_runtime.h"
#include "script/runtime_error.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// Script builtins that turn an index argument into a sprite record, then read it, change it or
// hand it to the sprite and mask helpers. Numbers go back to the script through
// SpriteBuiltin_Real. A missing sprite gives -1 from the numeric getters and from duplicate, makes
// the setters return without raising an error, and raises an error in assign and merge. Kinds an
// operation can't handle are refused before the record is changed, and the offset and box setters
// mark the sprite's instances dirty once the new values are in.
CSprite* SpriteBuiltin_Arg(RValue* args, int at)
{
    return Sprite_Data(ZyGetInt32(args, at));
}

// The release has to come before the writes, because they overwrite whatever result held. Calling
// this twice in one builtin is fine: the second number replaces the first, which the speed getters
// rely on.
void SpriteBuiltin_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

SPRITE_BUILTIN(F_SpriteExists)
{
    (void)self, (void)other, (void)argc;
    SpriteBuiltin_Real(result, Sprite_Exists(ZyGetInt32(args, 0)) ? 1.0 : 0.0);
}

SPRITE_BUILTIN(F_SpriteGetName)
{
    (void)self, (void)other, (void)argc;
    RValue_SetString(&result, Sprite_GetName(ZyGetInt32(args, 0)));
}

// A number of the sprite record; -1 for an index that names no sprite.
#define SPRITE_GETTER(name, expression)                                      \
    SPRITE_BUILTIN(name)                                                     \
    {                                                                        \
        (void)self, (void)other, (void)argc;                                 \
        const CSprite* s = SpriteBuiltin_Arg(args, 0);                       \
        SpriteBuiltin_Real(result, s ? double(expression) : -1.0);           \
    }

// Each expression refers to the macro's local s and is evaluated only when s is not null. An
// origin can itself be set to -1, so -1 from the offset getters doesn't prove that the sprite is
// missing.
SPRITE_GETTER(F_SpriteGetNumber, s->m_frameCount)
SPRITE_GETTER(F_SpriteGetWidth, s->m_width)
SPRITE_GETTER(F_SpriteGetHeight, s->m_height)
SPRITE_GETTER(F_SpriteGetXOffset, s->m_xOrigin)
SPRITE_GETTER(F_SpriteGetYOffset, s->m_yOrigin)
SPRITE_GETTER(F_SpriteGetBboxMode, s->m_bboxMode)
SPRITE_GETTER(F_SpriteGetBboxLeft, s->m_bbox.left)
SPRITE_GETTER(F_SpriteGetBboxRight, s->m_bbox.right)
SPRITE_GETTER(F_SpriteGetBboxTop, s->m_bbox.top)
SPRITE_GETTER(F_SpriteGetBboxBottom, s->m_bbox.bottom)

// The sprite of a speed builtin; null, with the line printed, for a missing one.
static CSprite* SpriteSpeedArg(RValue* args)
{
    // The index is kept in a local so that the printed line can name it.
    int32_t index = ZyGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s)
        g_pLogConsole->Output("Sprite id %d not found\n", index);
    return s;
}

SPRITE_BUILTIN(F_SpriteGetSpeedType)
{
    (void)self, (void)other, (void)argc;
    // Written first so that a missing sprite leaves -1; a found one overwrites it below.
    SpriteBuiltin_Real(result, -1.0);
    // A sequence, when the sprite has one, takes precedence over the record's own field.
    if (const CSprite* s = SpriteSpeedArg(args))
        SpriteBuiltin_Real(result, s->m_sequence ? s->m_sequence->playbackSpeedType : s->m_playbackSpeedType);
}

SPRITE_BUILTIN(F_SpriteGetSpeed)
{
    (void)self, (void)other, (void)argc;
    SpriteBuiltin_Real(result, -1.0);
    // Picks its source by the same test as the speed type, so speed and type come from the same
    // place and can be read as a pair.
    if (const CSprite* s = SpriteSpeedArg(args))
        SpriteBuiltin_Real(result, s->m_sequence ? s->m_sequence->playbackSpeed : s->m_playbackSpeed);
}

SPRITE_BUILTIN(F_SpriteSetSpeed)
{
    (void)result, (void)self, (void)other, (void)argc;
    CSprite* s = SpriteSpeedArg(args);
    if (!s)
        return;
    // The record is written even when there is a sequence, and the sequence then copies the
    // converted values from it, so both hold the same numbers.
    s->m_playbackSpeed = ZyGetFloat(args, 1);
    s->m_playbackSpeedType = ZyGetInt32(args, 2);
    // Without this copy the getters would go on returning the old speed, since they prefer the
    // sequence.
    if (s->m_sequence) {
        s->m_sequence->playbackSpeed = s->m_playbackSpeed;
        s->m_sequence->playbackSpeedType = s->m_playbackSpeedType;
    }
}

SPRITE_BUILTIN(F_SpriteCollisionMask)
{
    (void)result, (void)self, (void)other, (void)argc;
    CSprite* s = SpriteBuiltin_Arg(args, 0);
    // Tested before the kind, so a vector sprite without frames returns here and raises no error.
    if (!s || s->m_frameCount < 1)
        return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    SpriteBox box{ZyGetInt32(args, 3), ZyGetInt32(args, 4), ZyGetInt32(args, 5), ZyGetInt32(args, 6)};
    // Unsigned: the tolerance's low byte becomes the alpha threshold in the top byte for any value.
    uint32_t tolerance = uint32_t(ZyGetInt32(args, 8)) << 24;
    // Set only after both checks have passed; a refused sprite keeps its old flag.
    s->m_customMask = true;
    // Argument 1 counts as true only above 0, so negative numbers are false. The tolerance arrives
    // already shifted: 128 is passed as 0x80000000, while 261 keeps only its low byte, 5, and is
    // passed as 0x05000000.
    SpriteDraw_SetCollisionMask(s, ZyGetReal(args, 1) > 0, ZyGetUint32(args, 2), box, ZyGetInt32(args, 7), tolerance);
}

// sprite_set_cache_size, sprite_set_cache_size_ext, font_set_cache_size and sprite_get_tpe.
SPRITE_BUILTIN(F_SpriteNoEffect)
{
    (void)self, (void)other, (void)argc, (void)args;
    // No argument is looked up, so a bad sprite index also gives 0.
    SpriteBuiltin_Real(result, 0.0);
}

SPRITE_BUILTIN(F_SpriteSetOffset)
{
    (void)result, (void)self, (void)other, (void)argc;
    CSprite* s = SpriteBuiltin_Arg(args, 0);
    if (!s)
        return;
    s->m_xOrigin = ZyGetInt32(args, 1);
    s->m_yOrigin = ZyGetInt32(args, 2);
    // Comes after both origin fields are written, and takes the index, not the record. The two box
    // setters below keep the same order: change first, then mark.
    Sprite_MarkInstancesDirty(ZyGetInt32(args, 0));
}

SPRITE_BUILTIN(F_SpriteSetBboxMode)
{
    (void)result, (void)self, (void)other, (void)argc;
    CSprite* s = SpriteBuiltin_Arg(args, 0);
    if (!s)
        return;
    SpriteDraw_SetBoundingBoxMode(s, ZyGetUint32(args, 1));
    Sprite_MarkInstancesDirty(ZyGetInt32(args, 0));
}

SPRITE_BUILTIN(F_SpriteSetBbox)
{
    (void)result, (void)self, (void)other, (void)argc;
    CSprite* s = SpriteBuiltin_Arg(args, 0);
    if (!s)
        return;
    s->SetBoundingBox(ZyGetInt32(args, 1), ZyGetInt32(args, 2), ZyGetInt32(args, 3), ZyGetInt32(args, 4));
    Sprite_MarkInstancesDirty(ZyGetInt32(args, 0));
}

SPRITE_BUILTIN(F_SpriteSetAlphaFromSprite)
{
    (void)result, (void)self, (void)other, (void)argc;
    CSprite* s = SpriteBuiltin_Arg(args, 0);
    const CSprite* source = SpriteBuiltin_Arg(args, 1);
    // Either sprite missing ends the call without an error, unlike assign and merge.
    if (!s || !source)
        return;
    // The sprite to change is tested first, so when both are vector sprites the error names that
    // one.
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (source->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                       "transparency from is a vector sprite");
        return;
    }
    SpriteDraw_SetAlphaFromSprite(s, source);
}

SPRITE_BUILTIN(F_SpriteDuplicate)
{
    (void)self, (void)other, (void)argc;
    const CSprite* s = SpriteBuiltin_Arg(args, 0);
    // Both kind tests include s, so a missing sprite passes them and reaches the -1 at the end.
    if (s && s->m_kind == SPRITE_KIND_SKELETON) {
        RaiseErrorText("sprite_duplicate: not supported for skeleton based sprites");
        // Returns with result unwritten; only the last line of the function sets it.
        return;
    }
    if (s && s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseErrorText("sprite_duplicate: not supported for vector sprites");
        return;
    }
    SpriteBuiltin_Real(result, s ? Sprite_Duplicate(ZyGetInt32(args, 0)) : -1);
}

// The five texts of the assign and merge checks, in the order they are tried.
struct SpritePairMessages {
    // Used when either sprite is absent, so its wording has to fit both sides.
    const char* missing;
    const char* destinationVector;
    const char* sourceVector;
    const char* destinationSkeleton;
    const char* sourceSkeleton;
};

// False, with the first message that applies raised, when the pair cannot be assigned or merged.
static bool SpritePairAllowed(const CSprite* to, const CSprite* from, const SpritePairMessages& m)
{
    // The null test must stay first, because the later arms read m_kind through both pointers.
    // Both vector tests come before the skeleton ones: a skeleton destination with a vector source
    // fails the second arm, matches the third and gets sourceVector.
    const char* refusal = !to || !from                         ? m.missing
        : to->m_kind == SPRITE_KIND_VECTOR                     ? m.destinationVector
        : from->m_kind == SPRITE_KIND_VECTOR                   ? m.sourceVector
        : to->m_kind == SPRITE_KIND_SKELETON                   ? m.destinationSkeleton
        : from->m_kind == SPRITE_KIND_SKELETON                 ? m.sourceSkeleton
                                                               : nullptr;
    if (refusal)
        RaiseErrorText(refusal);
    // False means the error has already been raised, so callers just stop and add no text of their
    // own.
    return refusal == nullptr;
}

SPRITE_BUILTIN(F_SpriteAssign)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The texts are matched to the fields by position alone. Swapping two of them would still
    // compile but report the wrong reason.
    static const SpritePairMessages messages = {
        "Cannot assign to or from non-existing sprite",
        "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite",
        "sprite_assign: not supported for vector sprites - source sprite is a vector sprite",
        "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
        "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite",
    };
    // The records are needed only for the check; the assignment itself works on the two indexes.
    if (!SpritePairAllowed(SpriteBuiltin_Arg(args, 0), SpriteBuiltin_Arg(args, 1), messages))
        return;
    // Assignment can still fail after the pair was allowed, and that failure has its own general
    // message.
    if (!Sprite_Assign(ZyGetInt32(args, 0), ZyGetInt32(args, 1)))
        RaiseErrorText("Error assigning a sprite.");
}

SPRITE_BUILTIN(F_SpriteMerge)
{
    (void)result, (void)self, (void)other, (void)argc;
    static const SpritePairMessages messages = {
        "Cannot merge to or from non-existing sprite",
        "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite",
        "sprite_merge: not supported for vector sprites - source sprite is a vector sprite",
        "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
        "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite",
    };
    // Kept in locals because the merge takes the records themselves, not indexes. Only the
    // destination is passed as writable.
    CSprite* to = SpriteBuiltin_Arg(args, 0);
    const CSprite* from = SpriteBuiltin_Arg(args, 1);
    if (SpritePairAllowed(to, from, messages))
        SpriteDraw_Merge(to, from);
}
