// Evaluation nodes as script objects ("SequenceEvalNode"): their collector hooks and the 28 accessor
// rows through which scripts read and override a node's values.
#include <cmath>
#include <cstdint>

#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "script/runtime_error.h"

namespace {

// Stands for "no index given". It is negative, so it cannot be confused with a valid element
// index.
constexpr int32_t NO_INDEX = INT32_MIN;
constexpr uint32_t MATRIX_WRITTEN_BITS = 0x8C100;
constexpr uint32_t COLOUR_ADD_BITS = 0x200;

// Shared by the nodes: the constructor passes its address to SetupPrototype, and
// EvalNode_ResetPrototype clears it.
ZyObjectBase* s_EvalNodePrototype; // a collector root once made

// The accessors receive the script object typed as an instance, so it is first turned back into
// the object base and then into the node. Nothing checks the kind, so these accessors may be
// installed on evaluation nodes alone.
TrackEvalNode* Node(CInstance* self)
{
    return static_cast<TrackEvalNode*>(reinterpret_cast<ZyObjectBase*>(self));
}

// The index a getter gets as its first argument, a setter as its second.
int32_t Index(RValue** args, int at)
{
    // A null argument slot means the property was used without an index.
    return args[at] ? RValue_ToInt32(args[at]) : NO_INDEX;
}

// For properties that hold a single value. Returns true when it has raised the error, and the
// callers then leave without touching the node or the result.
bool RefuseIndex(int32_t index)
{
    if (index == NO_INDEX)
        return false;
    RaiseError("trying to index a property which is not an array");
    return true;
}

// Overwrites the value without releasing what it held, so it is meant for a fresh result or a new
// array element.
void Real(RValue& r, double value)
{
    r.real = value;
    r.flags = 0;
    r.kind = VALUE_REAL;
}

void Object(RValue& r, ZyObjectBase* object)
{
    // Scripts see a missing object as the number -1, not as undefined.
    if (!object)
        return Real(r, -1.0);
    r.obj = object;
    r.flags = 0;
    r.kind = VALUE_OBJECT;
}

// The array is placed in the result before it grows, so the result already refers to it. The
// callers check the length afterwards and fill the elements only if it came out as asked.
RefDynamicArrayOfRValue* NewArray(RValue& r, int32_t count)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    r.arr = array;
    r.flags = 0;
    r.kind = VALUE_ARRAY;
    if (count > 0)
        RefDynamicArrayOfRValue::Grow(array, count);
    return array;
}

// Builds the matrix anew from position, scale, rotation and origin. Entries written through
// SetMatrix therefore last only until one of these fields is set by a script.
void RebuildMatrix(TrackEvalNode* n)
{
    Matrix_Identity(&n->matrix);
    TrackEvalNode::BuildMatrix(&n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin,
        n->yorigin);
}

// A plain float field; `override` bits set and the matrix rebuilt as the row asks.
template <float TrackEvalNode::*Field, uint32_t Override, bool Rebuild>
void GetFloat(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // `Override` and `Rebuild` have no effect on reading; they matter to SetFloat alone.
    if (!RefuseIndex(Index(args, 0)))
        Real(result, Node(self)->*Field);
}

// The script's number is narrowed to float. The override bits are added to those already set and
// not cleared here: after xorigin (0x01) and yorigin (0x02) both are present. Rows with 0, such as
// posx, leave the bits as they were.
template <float TrackEvalNode::*Field, uint32_t Override, bool Rebuild>
void SetFloat(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (RefuseIndex(Index(args, 1)))
        return;
    TrackEvalNode* n = Node(self);
    n->*Field = float(RValue_ToReal(args[0]));
    n->overrideBits |= Override;
    if (Rebuild)
        RebuildMatrix(n);
}

void GetMatrix(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    const TrackEvalNode* n = Node(self);
    int32_t index = Index(args, 0);
    if (index == NO_INDEX) {
        // A new array is filled on each read, so changing an element of it in a script does not
        // change the node.
        RefDynamicArrayOfRValue* array = NewArray(result, 16);
        for (int32_t i = 0; i < 16 && RefDynamicArrayOfRValue::Length(array) == 16; i++)
            Real(*RefDynamicArrayOfRValue::ElementAt(array, i), n->matrix.m[i]);
    } else if (index >= 0 && index < 16) {
        Real(result, n->matrix.m[index]);
    } else {
        RaiseError("trying to access index %d from an array with 16 elements", index);
    }
}

void SetMatrix(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    TrackEvalNode* n = Node(self);
    int32_t index = Index(args, 1);
    if (index != NO_INDEX) {
        if (index < 0 || index >= 16) {
            RaiseError("Trying to access index %d from an array with 16 elements", index);
            return;
        }
        n->matrix.m[index] = float(RValue_ToReal(args[0]));
    } else {
        const RValue* value = args[0];
        const RefDynamicArrayOfRValue* array = RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
        // The array is checked in full before the first element is copied, so one of the wrong
        // length leaves the matrix and the written bits as they were.
        if (!array || array->m_length != 16 || !array->m_items) {
            RaiseError("Invalid array passed to matrix property");
            return;
        }
        for (int32_t i = 0; i < 16; i++)
            n->matrix.m[i] = float(RValue_ToReal(&array->m_items[i]));
    }
    n->writtenBits |= MATRIX_WRITTEN_BITS;
}

// Script order of colour components: alpha, red, green, blue; the node keeps red, green, blue, alpha.
constexpr int32_t SCRIPT_TO_NODE[4] = {3, 0, 1, 2};

// Chooses between the two colour arrays at compile time, so one getter and one setter serve both
// properties.
template <bool Multiply>
float* Colour(TrackEvalNode* n)
{
    return Multiply ? n->colourMultiply : n->colourAdd;
}

template <bool Multiply>
void GetColour(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // Index 0 asks for alpha and reads `c[3]`; index 1 asks for red and reads `c[0]`. The whole
    // array is given in the same script order.
    const float* c = Colour<Multiply>(Node(self));
    int32_t index = Index(args, 0);
    if (index == NO_INDEX) {
        RefDynamicArrayOfRValue* array = NewArray(result, 4);
        for (int32_t i = 0; i < 4 && RefDynamicArrayOfRValue::Length(array) == 4; i++)
            Real(*RefDynamicArrayOfRValue::ElementAt(array, i), c[SCRIPT_TO_NODE[i]]);
    } else if (index >= 0 && index < 4) {
        Real(result, c[SCRIPT_TO_NODE[index]]);
    } else {
        RaiseError("trying to access index %d from an array with 4 elements", index);
    }
}

// A number spells a packed colour, red in the low byte; 0 .. 2^32 - 1 keep every byte.
uint32_t PackedColour(const RValue* value)
{
    double d = RValue_ToReal(value);
    // 4294967295 is too large for a signed 32-bit value, so numbers in this range go through 64
    // bits and keep their top byte. Negative numbers, NaN and larger ones fail the test and take
    // the plain integer conversion instead. Fractions are cut off: 1.9 gives 1.
    if (d >= 0.0 && d < 4294967296.0)
        return uint32_t(int64_t(d));
    return uint32_t(RValue_ToInt32(value));
}

template <bool Multiply>
void SetColour(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    TrackEvalNode* n = Node(self);
    float* c = Colour<Multiply>(n);
    int32_t index = Index(args, 1);
    if (index != NO_INDEX) {
        if (index < 0 || index >= 4)
            RaiseError("Trying to access index %d from an array with 4 elements", index);
        else
            c[SCRIPT_TO_NODE[index]] = float(RValue_ToReal(args[0]));
        return;
    }
    const RValue* value = args[0];
    // A whole colour comes either as an array of exactly four components in script order or as one
    // packed number. The array is checked before the first component is written.
    if (RValue_Kind(value) == VALUE_ARRAY) {
        const RefDynamicArrayOfRValue* array = value->arr;
        if (!array || array->m_length != 4 || !array->m_items) {
            RaiseError(Multiply ? "Invalid array passed to colorMultiply property"
                                : "Invalid array passed to colorAdd property");
            return;
        }
        for (int32_t i = 0; i < 4; i++)
            c[SCRIPT_TO_NODE[i]] = float(RValue_ToReal(&array->m_items[i]));
    } else {
        // The bytes are already in the node's order, so no remapping is needed. 0xFF0080FF gives
        // red 1, green 128/255 or about 0.502, blue 0 and alpha 1. A number whose top byte is 0
        // sets alpha to 0.
        uint32_t packed = PackedColour(value);
        for (int32_t k = 0; k < 4; k++)
            c[k] = float(double((packed >> (8 * k)) & 0xFF) / 255.0);
    }
    n->writtenBits |= Multiply ? COLOUR_MULTIPLY_BITS : COLOUR_ADD_BITS;
}

// A node without a track answers -1, which equals none of the track kinds the rows ask for.
int32_t TrackKind(const TrackEvalNode* n)
{
    return n->track ? n->track->type : -1;
}

// The field is reported only when the node's track is of the row's kind; otherwise the script gets
// the default. On a graphic track soundIndex gives -1 and instanceID gives -4.
template <int32_t Kind, int32_t TrackEvalNode::*Field, int32_t Default>
void GetAsset(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (RefuseIndex(Index(args, 0)))
        return;
    const TrackEvalNode* n = Node(self);
    Real(result, TrackKind(n) == Kind ? n->*Field : Default);
}

void GetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (RefuseIndex(Index(args, 0)))
        return;
    const TrackEvalNode* n = Node(self);
    // On any other kind of track the null turns into -1.
    Object(result, TrackKind(n) == TRACK_SEQUENCE ? n->nestedSequence : nullptr);
}

void GetTrack(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!RefuseIndex(Index(args, 0)))
        Object(result, Node(self)->track);
}

void GetParent(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!RefuseIndex(Index(args, 0)))
        Object(result, Node(self)->parent);
}

void GetActiveTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    const TrackEvalNode* n = Node(self);
    // The children form a linked list without a stored length, so they are counted first, both for
    // the range check and for the size of the array.
    int32_t count = 0;
    for (const TrackEvalNode* c = n->firstChild; c; c = c->next)
        count++;
    int32_t index = Index(args, 0);
    if (index != NO_INDEX) {
        if (index < 0 || index >= count) {
            RaiseError("trying to access index %d from an array with %d elements", index, count);
            return;
        }
        // The index was checked against the count, so this walk cannot run off the list.
        TrackEvalNode* c = n->firstChild;
        for (int32_t i = 0; i < index; i++)
            c = c->next;
        return Object(result, c);
    }
    RefDynamicArrayOfRValue* array = NewArray(result, count);
    int32_t i = 0;
    // The length test keeps elements from being written if the array did not reach the asked size.
    // The elements refer to the child nodes themselves, so scripts can change the children through
    // them.
    for (TrackEvalNode* c = n->firstChild; c && RefDynamicArrayOfRValue::Length(array) == count; c = c->next) {
        Object(*RefDynamicArrayOfRValue::ElementAt(array, i++), c);
        // Tells the collector of each new reference from the array to a node.
        GC_WriteBarrier(array, c);
    }
}

using N = TrackEvalNode;

// Ties script names to accessors; both spellings of the colour properties share their functions.
// Rows from spriteIndex on have no setter. A float field that feeds the matrix needs `true` as its
// last argument, or a write would leave the matrix out of date.
const ZyAccessorRow EVAL_NODE_PROPERTIES[] = {
    {"posx", GetFloat<&N::posx, 0, true>, SetFloat<&N::posx, 0, true>},
    {"posy", GetFloat<&N::posy, 0, true>, SetFloat<&N::posy, 0, true>},
    {"rotation", GetFloat<&N::rotation, 0, true>, SetFloat<&N::rotation, 0, true>},
    {"scalex", GetFloat<&N::scalex, 0, true>, SetFloat<&N::scalex, 0, true>},
    {"scaley", GetFloat<&N::scaley, 0, true>, SetFloat<&N::scaley, 0, true>},
    {"xorigin", GetFloat<&N::xorigin, 0x01, true>, SetFloat<&N::xorigin, 0x01, true>},
    {"yorigin", GetFloat<&N::yorigin, 0x02, true>, SetFloat<&N::yorigin, 0x02, true>},
    {"gain", GetFloat<&N::gain, 0, false>, SetFloat<&N::gain, 0, false>},
    {"pitch", GetFloat<&N::pitch, 0, false>, SetFloat<&N::pitch, 0, false>},
    {"falloff", GetFloat<&N::falloff, 0, false>, SetFloat<&N::falloff, 0, false>},
    {"width", GetFloat<&N::width, EVAL_WIDTH, false>, SetFloat<&N::width, EVAL_WIDTH, false>},
    {"height", GetFloat<&N::height, EVAL_HEIGHT, false>, SetFloat<&N::height, EVAL_HEIGHT, false>},
    {"imageindex", GetFloat<&N::imageIndex, EVAL_IMAGE_INDEX, false>,
        SetFloat<&N::imageIndex, EVAL_IMAGE_INDEX, false>},
    {"imagespeed", GetFloat<&N::imageSpeed, EVAL_IMAGE_SPEED, false>,
        SetFloat<&N::imageSpeed, EVAL_IMAGE_SPEED, false>},
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetColour<true>, SetColour<true>},
    {"colourmultiply", GetColour<true>, SetColour<true>},
    {"coloradd", GetColour<false>, SetColour<false>},
    {"colouradd", GetColour<false>, SetColour<false>},
    {"spriteIndex", GetAsset<TRACK_GRAPHIC, &N::spriteIndex, -1>, nullptr},
    {"emitterIndex", GetAsset<TRACK_AUDIO, &N::emitter, -1>, nullptr},
    {"soundIndex", GetAsset<TRACK_AUDIO, &N::soundInstance, -1>, nullptr},
    {"instanceID", GetAsset<TRACK_INSTANCE, &N::instanceId, -4>, nullptr},
    {"sequenceID", GetAsset<TRACK_SEQUENCE, &N::sequenceID, -1>, nullptr},
    {"sequence", GetSequence, nullptr},
    {"track", GetTrack, nullptr},
    {"parent", GetParent, nullptr},
    {"activeTracks", GetActiveTracks, nullptr},
};

} // namespace

TrackEvalNode::TrackEvalNode() : CSequenceBaseClass(SEQUENCE_KIND_EVAL_NODE)
{
    // The row count is taken from the table itself, so a row added there needs no change here.
    SetupPrototype(this, &s_EvalNodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype",
        EVAL_NODE_PROPERTIES, int(sizeof EVAL_NODE_PROPERTIES / sizeof EVAL_NODE_PROPERTIES[0]));
}

// Queues the objects this node refers to. A new object reference in the node must be added to this
// list, or its object could be collected while the node still points to it.
bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (ZyObjectBase* held : {static_cast<ZyObjectBase*>(track), static_cast<ZyObjectBase*>(nestedSequence),
             static_cast<ZyObjectBase*>(next), static_cast<ZyObjectBase*>(parent),
             static_cast<ZyObjectBase*>(firstChild)})
        if (held)
            GC_QueueObject(held, false);
    return true;
}

void EvalNode_ResetPrototype()
{
    // The root is removed while the pointer is still known. The null test makes repeated calls
    // harmless, and a node made afterwards starts from an empty prototype pointer.
    if (s_EvalNodePrototype)
        GC_RemoveRoot(s_EvalNodePrototype);
    s_EvalNodePrototype = nullptr;
}
