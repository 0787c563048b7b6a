// Reading skeleton JSON through json-c: bones, slots, skins and attachments, events and animations with
// their timelines. Anything inconsistent gives no data and an error text.
#include "skeleton/skeleton_data.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_curve.h"
#include "skeleton/skeleton_text.h"

// Turns skeleton JSON into one SkeletonData tree that owns copies of its strings and arrays, so
// the parsed JSON can be released at the end. SkeletonData_Read runs the section readers in a
// fixed order, because later sections look up names from earlier ones and store their indices. A
// shared JsonReader carries the data and the first error, and a false return stops the chain.
// Counts grow as items are begun, which lets SkeletonData_Free release a half-read tree. Once
// reading succeeds, bones and constraints are laid out in a single update order.
char* SkeletonText_CopyN(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Null stays null, which is how optional strings such as a slot's attachment keep "absent" apart
// from an empty string.
char* SkeletonText_Copy(const char* text)
{
    return text ? SkeletonText_CopyN(text, std::strlen(text)) : nullptr;
}

void SkeletonText_Replace(char** slot, const char* text, size_t length)
{
    // The old string is released before the new one is copied, so text must not point into the
    // string held by the slot.
    MemoryManager::Free(*slot);
    *slot = SkeletonText_CopyN(text, length);
}

namespace {

// One read in progress: the data, the atlas and the first error.
struct JsonReader {
    // Filled in as reading goes on; SkeletonData_Read either returns it to the caller or frees it.
    SkeletonData* data;
    // Only borrowed, to look up the regions that attachments draw from.
    const SkeletonAtlas* atlas;
    // The caller's buffer, which must hold 256 bytes, the limit passed to each formatted write.
    char* error;
    bool failed;
};

// Records a message and returns false, so a reader can write "return Reader_Fail(...)". Only the
// first message is kept: the failure starts at the innermost reader, and the broader messages
// added by its callers on the way out would hide the precise cause.
bool Reader_Fail(JsonReader* r, const char* format, ...)
{
    if (!r->failed) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(r->error, 256, format, args);
        va_end(args);
        r->failed = true;
    }
    return false;
}

// Looks up a member without taking a reference, so the result lives only as long as the root
// object. A null object, a value that is not an object, a missing key and a JSON null all give
// null, which lets callers chain lookups without checking each step.
json_object* SkeletonJson_Get(json_object* object, const char* key)
{
    json_object* value = nullptr;
    if (!object || !json_object_is_type(object, json_type_object) || !json_object_object_get_ex(object, key, &value))
        return nullptr;
    return value;
}

// The returned text belongs to the JSON tree and dies with it, so whatever is kept must be copied.
// A value of another type counts as absent: a number under "name" yields the fallback.
const char* SkeletonJson_String(json_object* object, const char* key, const char* fallback)
{
    json_object* v = SkeletonJson_Get(object, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : fallback;
}

// Integers and doubles are both accepted, since a JSON writer may print 1.0 as 1.
bool SkeletonJson_IsNumber(json_object* v)
{
    return v && (json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int));
}

float SkeletonJson_Float(json_object* object, const char* key, float fallback)
{
    json_object* v = SkeletonJson_Get(object, key);
    if (!SkeletonJson_IsNumber(v))
        return fallback;
    double d = json_object_get_double(v);
    // Infinite or NaN input would spread through the pose arithmetic, so it is replaced by the
    // fallback.
    return std::isfinite(d) ? float(d) : fallback;
}

int32_t SkeletonJson_Int(json_object* object, const char* key, int32_t fallback)
{
    json_object* v = SkeletonJson_Get(object, key);
    if (!SkeletonJson_IsNumber(v))
        return fallback;
    double d = json_object_get_double(v);
    // The range is tested on the double before the cast, and NaN fails the test too. Fractions are
    // cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return d > -2147483648.0 && d < 2147483647.0 ? int32_t(d) : fallback;
}

bool SkeletonJson_Bool(json_object* object, const char* key, bool fallback)
{
    json_object* v = SkeletonJson_Get(object, key);
    // json-c converts other types here: a nonzero number or a nonempty string counts as true, so
    // the string "false" reads as true. Only an absent or null value takes the fallback.
    return v ? json_object_get_boolean(v) != 0 : fallback;
}

bool SkeletonJson_IsArray(json_object* v)
{
    return v && json_object_is_type(v, json_type_array);
}

bool SkeletonJson_IsObject(json_object* v)
{
    return v && json_object_is_type(v, json_type_object);
}

// "rrggbbaa" (or "rrggbb" with alpha 1) into four floats; false for anything else.
bool SkeletonJson_Colour(const char* text, float* colour)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n != 8 && n != 6)
        return false;
    // Set before the loop, so six digits leave alpha at 1 while eight digits overwrite it in the
    // last round.
    colour[3] = 1.0f;
    for (size_t i = 0; i < n / 2; i++) {
        // Each channel is two hex digits scaled to 0..1: "ff8000" gives 1, about 0.502, 0 and
        // alpha 1.
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char* end;
        long v = std::strtol(pair, &end, 16);
        // strtol takes a leading sign or space, so "+f" would pass as one digit; those are refused
        // here, and a stray letter leaves end short of the terminator.
        if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ')
            return false;
        colour[i] = float(v) / 255.0f;
    }
    return true;
}

// An absent colour succeeds and leaves the array untouched, so callers write their defaults first.
// Text that is present but unreadable fails the whole read.
bool Reader_Colour(JsonReader* r, json_object* object, const char* key, float* colour)
{
    const char* text = SkeletonJson_String(object, key, nullptr);
    if (!text)
        return true;
    return SkeletonJson_Colour(text, colour) || Reader_Fail(r, "Invalid colour: %s", text);
}

// A numeric array into a new float array; false when an item is not a number.
bool SkeletonJson_Floats(json_object* array, float** out, int32_t* count)
{
    size_t n = json_object_array_length(array);
    float* values = SkeletonText_Array<float>(n);
    for (size_t i = 0; i < n; i++) {
        json_object* item = json_object_array_get_idx(array, i);
        if (!SkeletonJson_IsNumber(item)) {
            // The outputs are not written on failure, so the partial array is released here and
            // the caller has nothing to free.
            MemoryManager::Free(values);
            return false;
        }
        double d = json_object_get_double(item);
        // A non-finite number becomes 0 instead of failing, unlike an item that is not a number at
        // all.
        values[i] = std::isfinite(d) ? float(d) : 0.0f;
    }
    *out = values;
    *count = int32_t(n);
    return true;
}

// Releases what one timeline owns, but not the timeline itself, which sits inside its animation's
// array. The attachment pointer of a deform timeline is left alone because a skin owns it.
void SkeletonJson_FreeTimeline(SkeletonTimeline* t)
{
    // The per-key arrays exist only for the kinds that use them, so each loop first tests its
    // array. The items must go before the arrays that point to them, which are freed below.
    for (int32_t i = 0; t->names && i < t->keyCount; i++)
        MemoryManager::Free(t->names[i]);
    for (int32_t i = 0; t->orders && i < t->keyCount; i++)
        MemoryManager::Free(t->orders[i]);
    for (int32_t i = 0; t->deforms && i < t->keyCount; i++)
        MemoryManager::Free(t->deforms[i]);
    for (int32_t i = 0; t->eventStrings && i < t->keyCount; i++)
        MemoryManager::Free(t->eventStrings[i]);
    MemoryManager::Free(t->frames);
    MemoryManager::Free(t->spanScales);
    MemoryManager::Free(t->curves);
    MemoryManager::Free(t->bezier);
    MemoryManager::Free(t->bezierTables);
    MemoryManager::Free(t->names);
    MemoryManager::Free(t->orders);
    MemoryManager::Free(t->deforms);
    MemoryManager::Free(t->events);
    MemoryManager::Free(t->eventInts);
    MemoryManager::Free(t->eventFloats);
    MemoryManager::Free(t->eventStrings);
}

// ---- bones and slots

bool Reader_Bones(JsonReader* r, json_object* bones)
{
    SkeletonData* d = r->data;
    // Bones are required, while slots, skins, events and animations may be missing altogether.
    if (!SkeletonJson_IsArray(bones))
        return Reader_Fail(r, "Skeleton has no bones");
    size_t n = json_object_array_length(bones);
    d->bones = SkeletonText_Array<SkeletonBoneData>(n);
    for (size_t i = 0; i < n; i++) {
        json_object* b = json_object_array_get_idx(bones, i);
        const char* name = SkeletonJson_String(b, "name", nullptr);
        if (!name)
            return Reader_Fail(r, "Bone %d has no name", int(i));
        // The count rises before the bone is filled in, so that a failure further down still lets
        // SkeletonData_Free release the copied name.
        SkeletonBoneData* bone = &d->bones[d->boneCount++];
        bone->name = SkeletonText_Copy(name);
        bone->parent = -1;
        if (const char* parent = SkeletonJson_String(b, "parent", nullptr)) {
            bone->parent = SkeletonData_FindBone(d, parent);
            // The search covers only the bones read so far, this one included. A parent listed
            // later is therefore not found, and a bone naming itself gets its own index and is
            // refused. Every accepted parent index is thus smaller than its child's, an order that
            // Order_Reset depends on.
            if (bone->parent < 0 || bone->parent == d->boneCount - 1)
                return Reader_Fail(r, "Parent bone not found: %s", parent);
        } else if (i > 0) {
            // Only bone 0 may lack a parent, so the skeleton has one root.
            return Reader_Fail(r, "Bone %s has no parent", name);
        }
        bone->length = SkeletonJson_Float(b, "length", 0);
        bone->x = SkeletonJson_Float(b, "x", 0);
        bone->y = SkeletonJson_Float(b, "y", 0);
        bone->rotation = SkeletonJson_Float(b, "rotation", 0);
        bone->scaleX = SkeletonJson_Float(b, "scaleX", 1);
        bone->scaleY = SkeletonJson_Float(b, "scaleY", 1);
        bone->shearX = SkeletonJson_Float(b, "shearX", 0);
        bone->shearY = SkeletonJson_Float(b, "shearY", 0);
        // The stored mode is the position in this list, so the order of the names is part of the
        // data's meaning. For example "noScale" is stored as 3.
        static const char* const modes[] = {"normal", "onlyTranslation", "noRotationOrReflection", "noScale",
            "noScaleOrReflection"};
        const char* mode = SkeletonJson_String(b, "transform", "normal");
        // Starts at -1 because 0 is a real mode; a name that matches nothing leaves it there and
        // fails the read.
        bone->transformMode = -1;
        for (int32_t m = 0; m < 5; m++)
            if (std::strcmp(mode, modes[m]) == 0)
                bone->transformMode = m;
        if (bone->transformMode < 0)
            return Reader_Fail(r, "Unknown transform mode: %s", mode);
    }
    return n > 0 || Reader_Fail(r, "Skeleton has no bones");
}

// Unlike transform modes, a missing or unknown blend name is no error and falls back to 0,
// "normal".
int32_t Blend_Read(const char* text)
{
    static const char* const names[] = {"normal", "additive", "multiply", "screen"};
    for (int32_t i = 0; text && i < 4; i++)
        if (std::strcmp(text, names[i]) == 0)
            return i;
    return 0;
}

bool Reader_Slots(JsonReader* r, json_object* slots)
{
    SkeletonData* d = r->data;
    if (!slots)
        return true;
    if (!SkeletonJson_IsArray(slots))
        return Reader_Fail(r, "Slots are not a list");
    size_t n = json_object_array_length(slots);
    d->slots = SkeletonText_Array<SkeletonSlotData>(n);
    for (size_t i = 0; i < n; i++) {
        json_object* s = json_object_array_get_idx(slots, i);
        const char* name = SkeletonJson_String(s, "name", nullptr);
        const char* bone = SkeletonJson_String(s, "bone", nullptr);
        if (!name)
            return Reader_Fail(r, "Slot %d has no name", int(i));
        // The bone is stored by index, so the bones must have been read before the slots.
        int32_t boneIndex = bone ? SkeletonData_FindBone(d, bone) : -1;
        if (boneIndex < 0)
            return Reader_Fail(r, "Slot bone not found: %s", bone ? bone : "");
        SkeletonSlotData* slot = &d->slots[d->slotCount++];
        slot->name = SkeletonText_Copy(name);
        slot->bone = SkeletonText_Copy(bone);
        slot->boneIndex = boneIndex;
        slot->attachment = SkeletonText_Copy(SkeletonJson_String(s, "attachment", nullptr));
        // Opaque white is the default, which Reader_Colour leaves in place when the slot gives no
        // colour.
        for (float& c : slot->colour)
            c = 1.0f;
        if (!Reader_Colour(r, s, "color", slot->colour))
            return false;
        // Only a text value switches the dark colour on; without one the slot keeps hasDark as
        // allocated.
        if (SkeletonJson_String(s, "dark", nullptr)) {
            slot->hasDark = true;
            if (!Reader_Colour(r, s, "dark", slot->dark))
                return false;
            // The alpha of the dark colour is fixed at 1, overriding the last two digits of an
            // eight-digit value.
            slot->dark[3] = 1.0f;
        }
        slot->blend = Blend_Read(SkeletonJson_String(s, "blend", nullptr));
    }
    return true;
}

// ---- attachments

// A count or index stored as a float: −1 unless it is a whole number in a sane range.
int32_t SkeletonJson_FloatIndex(float v)
{
    // NaN fails the comparisons and gives -1. The upper bound is 2 to the power 30, so the cast
    // fits an int32_t: 3.0 gives 3, while 2.5 and -1.0 give -1.
    return v >= 0 && v < 1073741824.0f && v == std::floor(v) ? int32_t(v) : -1;
}

// "vertices" of a vertex attachment with `count` vertices: unweighted when the list holds 2 per vertex.
bool Reader_Vertices(JsonReader* r, json_object* a, SkeletonAttachment* at, int32_t count)
{
    json_object* list = SkeletonJson_Get(a, "vertices");
    if (!SkeletonJson_IsArray(list))
        return Reader_Fail(r, "Attachment %s has no vertices", at->name);
    float* values;
    int32_t n;
    if (!SkeletonJson_Floats(list, &values, &n))
        return Reader_Fail(r, "Attachment %s has a vertex that is not a number", at->name);
    // Two floats per vertex in world space, whichever way the vertices are stored; vertexCount
    // below counts stored floats, not vertices.
    at->worldVerticesLength = count * 2;
    // The length alone tells the two layouts apart. Four vertices with eight numbers are plain x,
    // y pairs, and the attachment takes over the array without a copy.
    if (n == count * 2) {
        at->vertices = values;
        at->vertexCount = n;
        return true;
    }
    // Weighted: per vertex a bone count, then per bone: index, x, y, weight.
    int32_t bones = 0, floats = 0;
    // A first pass that only measures, so both arrays can be made at their final size. A vertex on
    // two bones takes 9 input values (the count, then 2 × 4), and adds 3 to the bone list and 6 to
    // the floats.
    for (int32_t i = 0, v = 0; v < count; v++) {
        // Running out of input is not reported here; the second pass meets the same point and
        // gives the message about too few vertices.
        if (i >= n)
            break;
        int32_t k = SkeletonJson_FloatIndex(values[i]);
        // The cap on k keeps the arithmetic small, and the last test makes sure the bone entries
        // announced by the count are really in the list.
        if (k < 0 || k > 1000 || i + 1 + 4 * k > n) {
            MemoryManager::Free(values);
            return Reader_Fail(r, "Attachment %s has malformed weighted vertices", at->name);
        }
        bones += 1 + k;
        floats += 3 * k;
        i += 1 + 4 * k;
    }
    at->bones = SkeletonText_Array<int32_t>(size_t(bones));
    at->vertices = SkeletonText_Array<float>(size_t(floats));
    int32_t read = 0;
    for (int32_t v = 0; v < count; v++) {
        if (read >= n) {
            MemoryManager::Free(values);
            return Reader_Fail(r, "Attachment %s has too few vertices", at->name);
        }
        int32_t k = SkeletonJson_FloatIndex(values[read++]);
        if (k < 0 || read + 4 * k > n) {
            MemoryManager::Free(values);
            return Reader_Fail(r, "Attachment %s has malformed weighted vertices", at->name);
        }
        // The bone list interleaves counts and indices. Two vertices, one on bone 4 and one on
        // bones 4 and 5, are stored as 1, 4, 2, 4, 5, and readers must walk it in that form.
        at->bones[at->boneCount++] = k;
        for (int32_t j = 0; j < k; j++) {
            int32_t bone = SkeletonJson_FloatIndex(values[read]);
            // The index is checked once at load, so that code walking the list can use it on the
            // bone array directly.
            if (bone < 0 || bone >= r->data->boneCount) {
                MemoryManager::Free(values);
                return Reader_Fail(r, "Attachment %s weights a missing bone", at->name);
            }
            at->bones[at->boneCount++] = bone;
            at->vertices[at->vertexCount++] = values[read + 1];
            at->vertices[at->vertexCount++] = values[read + 2];
            at->vertices[at->vertexCount++] = values[read + 3];
            read += 4;
        }
    }
    MemoryManager::Free(values);
    // Leftover numbers mean the list does not match the vertex count, so the geometry cannot be
    // relied on.
    if (read != n)
        return Reader_Fail(r, "Attachment %s has extra vertex values", at->name);
    return true;
}

// Maps the mesh's UVs, which run 0..1 over its region, to the atlas page. The earlier result is
// freed first, so it may be called again. It expects regionUVs to hold worldVerticesLength floats,
// which the mesh reader and the linked-mesh step both arrange.
void Mesh_UpdateUVs(SkeletonAttachment* at)
{
    const SkeletonAtlasRegion* g = at->region;
    int32_t n = at->worldVerticesLength;
    MemoryManager::Free(at->meshUVs);
    at->meshUVs = SkeletonText_Array<float>(size_t(n));
    // Without a region the origin is 0 and the size 1, so the mesh UVs come out equal to the
    // region UVs.
    float u = g ? g->u : 0, v = g ? g->v : 0, w = g ? g->u2 - g->u : 1, h = g ? g->v2 - g->v : 1;
    for (int32_t i = 0; i + 1 < n; i += 2) {
        // A region packed sideways swaps the axes. With u 0.5..0.75 and v 0..0.5, the point (0, 0)
        // maps to (0.5, 0.5) and (1, 0) to (0.5, 0); unrotated, (0, 0) would map to (0.5, 0).
        if (g && g->rotate) {
            at->meshUVs[i] = u + at->regionUVs[i + 1] * w;
            at->meshUVs[i + 1] = v + (1 - at->regionUVs[i]) * h;
        } else {
            at->meshUVs[i] = u + at->regionUVs[i] * w;
            at->meshUVs[i + 1] = v + at->regionUVs[i + 1] * h;
        }
    }
}

bool Reader_Mesh(JsonReader* r, json_object* a, SkeletonAttachment* at)
{
    json_object* uvs = SkeletonJson_Get(a, "uvs");
    json_object* triangles = SkeletonJson_Get(a, "triangles");
    if (!SkeletonJson_IsArray(uvs) || !SkeletonJson_IsArray(triangles))
        return Reader_Fail(r, "Mesh %s has no uvs or triangles", at->name);
    int32_t uvCount;
    // The array is attached before the parity test, so on an odd count it goes along with the
    // attachment when Reader_Attachment gives that up.
    if (!SkeletonJson_Floats(uvs, &at->regionUVs, &uvCount) || uvCount % 2 != 0)
        return Reader_Fail(r, "Mesh %s has malformed uvs", at->name);
    // A mesh has no vertex count of its own; it follows from the UVs, one pair per vertex. Twelve
    // UV numbers mean six vertices.
    if (!Reader_Vertices(r, a, at, uvCount / 2))
        return false;
    size_t n = json_object_array_length(triangles);
    if (n % 3 != 0)
        return Reader_Fail(r, "Mesh %s has a partial triangle", at->name);
    at->triangles = SkeletonText_Array<uint16_t>(n);
    for (size_t i = 0; i < n; i++) {
        json_object* item = json_object_array_get_idx(triangles, i);
        int64_t index = SkeletonJson_IsNumber(item) ? json_object_get_int64(item) : -1;
        // An index must name a vertex of this mesh. An item that is not a number becomes -1 and
        // fails the same test.
        if (index < 0 || index >= uvCount / 2)
            return Reader_Fail(r, "Mesh %s has a triangle index past its vertices", at->name);
        at->triangles[at->triangleCount++] = uint16_t(index);
    }
    at->hull = SkeletonJson_Int(a, "hull", 0);
    at->width = SkeletonJson_Float(a, "width", 0);
    at->height = SkeletonJson_Float(a, "height", 0);
    // Comes last because it needs both the UVs and the world length set by Reader_Vertices.
    Mesh_UpdateUVs(at);
    return true;
}

// A path: its curves' lengths, one per three vertices, and whether it closes and keeps a constant speed.
bool Reader_Path(JsonReader* r, json_object* a, SkeletonAttachment* at)
{
    at->closed = SkeletonJson_Bool(a, "closed", false);
    at->constantSpeed = SkeletonJson_Bool(a, "constantSpeed", true);
    json_object* lengths = SkeletonJson_Get(a, "lengths");
    // Six world floats are three vertices, so a path with 9 vertices has 18 floats and needs 3
    // lengths.
    int32_t curves = at->worldVerticesLength / 6;
    if (!SkeletonJson_IsArray(lengths) || !SkeletonJson_Floats(lengths, &at->lengths, &at->lengthCount) || at->lengthCount != curves
        || curves < (at->closed ? 1 : 2))
        return Reader_Fail(r, "Path %s has malformed lengths", at->name);
    int32_t used = at->closed ? curves : curves - 1;  // an open path's last entry ends no curve
    // The lengths are running totals along the path, hence positive and never falling: 10, 25, 25
    // passes and 10, 8 fails. Writing the test as !(x > 0) rejects NaN as well.
    for (int32_t i = 0; i < used; i++)
        if (!(at->lengths[i] > 0) || (i > 0 && at->lengths[i] < at->lengths[i - 1]))
            return Reader_Fail(r, "Path %s has malformed lengths", at->name);
    return true;
}

// A linked mesh waiting for its parent, resolved once every skin is read.
struct LinkedMesh {
    // Borrowed: the mesh is also entered in its skin, and the skin's entry is the one that frees
    // it.
    SkeletonAttachment* mesh;
    // A copy owned by the list; null means the parent is looked up in the default skin.
    char* skin;
    char* parent;
    // The parent is searched for under the same slot as the linked mesh.
    int32_t slot;
};

// A growing list shared by the skins of one read. SkeletonData_Read frees the strings and the
// array whether or not the read succeeded.
struct LinkedMeshes {
    LinkedMesh* items;
    int32_t count, capacity;
};

// Builds one attachment, or returns null after recording an error and freeing what it had made.
// The kind decides which fields are read; a linked mesh comes back without geometry and is queued
// for Reader_ResolveLinked.
SkeletonAttachment* Reader_Attachment(JsonReader* r, json_object* a, const char* key, int32_t slot,
    LinkedMeshes* linked)
{
    const char* type = SkeletonJson_String(a, "type", "region");
    // The key is the name the attachment is found by, while "name" only supplies the default path.
    // With key "head", name "head-a" and no path, lookups use "head" and the region is sought as
    // "head-a".
    const char* name = SkeletonJson_String(a, "name", key);
    const char* path = SkeletonJson_String(a, "path", name);
    int32_t kind;
    bool linkedMesh = false;
    if (std::strcmp(type, "region") == 0)
        kind = SKELETON_ATTACHMENT_REGION;
    else if (std::strcmp(type, "mesh") == 0)
        kind = SKELETON_ATTACHMENT_MESH;
    else if (std::strcmp(type, "linkedmesh") == 0)
        kind = SKELETON_ATTACHMENT_MESH, linkedMesh = true;
    else if (std::strcmp(type, "boundingbox") == 0)
        kind = SKELETON_ATTACHMENT_BOUNDINGBOX;
    else if (std::strcmp(type, "clipping") == 0)
        kind = SKELETON_ATTACHMENT_CLIPPING;
    else if (std::strcmp(type, "path") == 0)
        kind = SKELETON_ATTACHMENT_PATH;
    else if (std::strcmp(type, "point") == 0)
        kind = SKELETON_ATTACHMENT_POINT;
    else {
        Reader_Fail(r, "Unknown attachment type: %s", type);
        return nullptr;
    }
    SkeletonAttachment* at = SkeletonAttachment_New(kind, key, path);
    // Slot 0 is a real slot, so "no end slot" has to be -1.
    at->endSlot = -1;
    bool ok = Reader_Colour(r, a, "color", at->colour);
    at->region = SkeletonAtlas_FindRegion(r->atlas, at->path);
    if (ok && kind == SKELETON_ATTACHMENT_REGION) {
        at->x = SkeletonJson_Float(a, "x", 0);
        at->y = SkeletonJson_Float(a, "y", 0);
        at->rotation = SkeletonJson_Float(a, "rotation", 0);
        at->scaleX = SkeletonJson_Float(a, "scaleX", 1);
        at->scaleY = SkeletonJson_Float(a, "scaleY", 1);
        at->width = SkeletonJson_Float(a, "width", 32);
        at->height = SkeletonJson_Float(a, "height", 32);
        SkeletonAttachment_UpdateRegion(at);
    } else if (ok && linkedMesh) {
        const char* parent = SkeletonJson_String(a, "parent", nullptr);
        if (!parent) {
            ok = Reader_Fail(r, "Linked mesh %s has no parent", key);
        } else {
            if (linked->count == linked->capacity) {
                // Capacity goes 0, 8, 16 and so on; the entries are moved bytewise, so their
                // strings pass to the new array and only the old array is freed.
                linked->capacity = linked->capacity ? 2 * linked->capacity : 8;
                auto* grown = SkeletonText_Array<LinkedMesh>(size_t(linked->capacity));
                if (linked->count)
                    std::memcpy(grown, linked->items, sizeof(LinkedMesh) * size_t(linked->count));
                MemoryManager::Free(linked->items);
                linked->items = grown;
            }
            linked->items[linked->count++] =
                LinkedMesh{at, SkeletonText_Copy(SkeletonJson_String(a, "skin", nullptr)), SkeletonText_Copy(parent), slot};
        }
    } else if (ok && kind == SKELETON_ATTACHMENT_MESH) {
        ok = Reader_Mesh(r, a, at);
    } else if (ok && (kind == SKELETON_ATTACHMENT_BOUNDINGBOX || kind == SKELETON_ATTACHMENT_CLIPPING
                         || kind == SKELETON_ATTACHMENT_PATH)) {
        int32_t count = SkeletonJson_Int(a, "vertexCount", -1);
        // The limit matches the largest 16-bit value and keeps count * 2 in Reader_Vertices far
        // from overflowing.
        ok = count >= 0 && count <= 65535 ? Reader_Vertices(r, a, at, count)
                                          : Reader_Fail(r, "Attachment %s has no vertex count", key);
        if (ok && kind == SKELETON_ATTACHMENT_CLIPPING) {
            const char* end = SkeletonJson_String(a, "end", nullptr);
            // An end slot is optional, but one that is named must exist; a misspelt name fails
            // instead of being taken as no end.
            at->endSlot = end ? SkeletonData_FindSlot(r->data, end) : -1;
            if (end && at->endSlot < 0)
                ok = Reader_Fail(r, "Clipping end slot not found: %s", end);
        }
        // Reads after the vertices because the expected number of lengths comes from their count.
        if (ok && kind == SKELETON_ATTACHMENT_PATH)
            ok = Reader_Path(r, a, at);
    } else if (ok && kind == SKELETON_ATTACHMENT_POINT) {
        at->x = SkeletonJson_Float(a, "x", 0);
        at->y = SkeletonJson_Float(a, "y", 0);
        at->rotation = SkeletonJson_Float(a, "rotation", 0);
    }
    if (!ok) {
        SkeletonAttachment_Free(at);
        return nullptr;
    }
    return at;
}

bool Reader_Skin(JsonReader* r, SkeletonSkinData* skin, const char* name, json_object* attachments,
    LinkedMeshes* linked)
{
    // Set before the checks, so a skin that fails halfway still has its name to release.
    skin->name = SkeletonText_Copy(name);
    if (!attachments)
        return true;
    if (!SkeletonJson_IsObject(attachments))
        return Reader_Fail(r, "Skin %s has malformed attachments", name);
    // Counts the attachments of all the slots first, so the entry array is made once. This pass
    // also proves that each slot's value is an object, which the second pass relies on when it
    // iterates over it.
    size_t count = 0;
    json_object_object_foreach(attachments, slotName, entries) {
        if (!SkeletonJson_IsObject(entries))
            return Reader_Fail(r, "Skin %s has malformed attachments for %s", name, slotName);
        count += size_t(json_object_object_length(entries));
    }
    skin->attachments = SkeletonText_Array<SkeletonSkinEntry>(count);
    json_object_object_foreach(attachments, slotKey, slotEntries) {
        int32_t slot = SkeletonData_FindSlot(r->data, slotKey);
        if (slot < 0)
            return Reader_Fail(r, "Skin slot not found: %s", slotKey);
        json_object_object_foreach(slotEntries, key, body) {
            if (!SkeletonJson_IsObject(body))
                return Reader_Fail(r, "Attachment %s is not an object", key);
            SkeletonAttachment* at = Reader_Attachment(r, body, key, slot, linked);
            if (!at)
                return false;
            // The skin takes ownership here, and the count rises only after the attachment was
            // built, so no null entry is left for the free loop.
            skin->attachments[skin->attachmentCount++] = SkeletonSkinEntry{slot, at};
        }
    }
    return true;
}

bool Reader_Skins(JsonReader* r, json_object* skins, LinkedMeshes* linked)
{
    SkeletonData* d = r->data;
    if (!skins)
        return true;
    if (SkeletonJson_IsArray(skins)) {  // newer form: [{"name", "attachments"}]
        size_t n = json_object_array_length(skins);
        d->skins = SkeletonText_Array<SkeletonSkinData>(n);
        for (size_t i = 0; i < n; i++) {
            json_object* skin = json_object_array_get_idx(skins, i);
            const char* name = SkeletonJson_String(skin, "name", nullptr);
            if (!name)
                return Reader_Fail(r, "Skin %d has no name", int(i));
            // The count goes up before the skin is read, so SkeletonData_Free also reaches a skin
            // that failed partway.
            if (!Reader_Skin(r, &d->skins[d->skinCount++], name, SkeletonJson_Get(skin, "attachments"), linked))
                return false;
        }
    } else if (SkeletonJson_IsObject(skins)) {  // older form: {name: attachments}
        d->skins = SkeletonText_Array<SkeletonSkinData>(size_t(json_object_object_length(skins)));
        json_object_object_foreach(skins, name, attachments)
            if (!Reader_Skin(r, &d->skins[d->skinCount++], name, attachments, linked))
                return false;
    } else {
        return Reader_Fail(r, "Skins are malformed");
    }
    // Set only after the skins are read, and needed by the linked-mesh step that follows; it is -1
    // when no skin is called "default".
    d->defaultSkin = SkeletonData_FindSkin(d, "default");
    return true;
}

// Linked meshes take their parent's geometry (the parent in the named skin, else the default one).
bool Reader_ResolveLinked(JsonReader* r, LinkedMeshes* linked)
{
    for (int32_t i = 0; i < linked->count; i++) {
        LinkedMesh& l = linked->items[i];
        int32_t skinIndex = l.skin ? SkeletonData_FindSkin(r->data, l.skin) : r->data->defaultSkin;
        const SkeletonAttachment* parent =
            skinIndex >= 0 ? SkeletonSkin_Find(&r->data->skins[skinIndex], l.slot, l.parent) : nullptr;
        // A parent that is itself a linked mesh has no UVs until its own turn in this loop, so a
        // chain works only when the parent stands earlier in the list.
        if (!parent || parent->kind != SKELETON_ATTACHMENT_MESH || !parent->regionUVs)
            return Reader_Fail(r, "Parent mesh not found: %s", l.parent);
        SkeletonAttachment* m = l.mesh;
        int32_t uvs = parent->worldVerticesLength;
        // The geometry is copied rather than shared, so each attachment can free its own arrays
        // without regard to the other.
        m->regionUVs = SkeletonText_Array<float>(size_t(uvs));
        std::memcpy(m->regionUVs, parent->regionUVs, sizeof(float) * size_t(uvs));
        m->worldVerticesLength = uvs;
        m->vertexCount = parent->vertexCount;
        m->vertices = SkeletonText_Array<float>(size_t(parent->vertexCount));
        std::memcpy(m->vertices, parent->vertices, sizeof(float) * size_t(parent->vertexCount));
        // No bone list means plain vertices; the linked mesh then keeps its own list null, which
        // marks it as unweighted too.
        if (parent->bones) {
            m->boneCount = parent->boneCount;
            m->bones = SkeletonText_Array<int32_t>(size_t(parent->boneCount));
            std::memcpy(m->bones, parent->bones, sizeof(int32_t) * size_t(parent->boneCount));
        }
        m->triangleCount = parent->triangleCount;
        m->triangles = SkeletonText_Array<uint16_t>(size_t(parent->triangleCount));
        std::memcpy(m->triangles, parent->triangles, sizeof(uint16_t) * size_t(parent->triangleCount));
        m->hull = parent->hull;
        m->width = parent->width;
        m->height = parent->height;
        // The atlas UVs are worked out anew instead of copied, because the linked mesh usually has
        // a region of its own.
        Mesh_UpdateUVs(m);
    }
    return true;
}

// ---- events and animations

bool Reader_Events(JsonReader* r, json_object* events)
{
    SkeletonData* d = r->data;
    if (!events)
        return true;
    if (!SkeletonJson_IsObject(events))
        return Reader_Fail(r, "Events are malformed");
    // Event names are keys of a JSON object. The values read here serve as defaults for animation
    // keys that leave them out, so this must run before the animations.
    d->events = SkeletonText_Array<SkeletonEventData>(size_t(json_object_object_length(events)));
    json_object_object_foreach(events, name, body) {
        SkeletonEventData* e = &d->events[d->eventCount++];
        e->name = SkeletonText_Copy(name);
        e->intValue = SkeletonJson_Int(body, "int", 0);
        e->floatValue = SkeletonJson_Float(body, "float", 0);
        e->stringValue = SkeletonText_Copy(SkeletonJson_String(body, "string", nullptr));
        e->audio = SkeletonText_Copy(SkeletonJson_String(body, "audio", nullptr));
        e->volume = SkeletonJson_Float(body, "volume", 1);
        e->balance = SkeletonJson_Float(body, "balance", 0);
    }
    return true;
}

// A key's curve: "stepped", four numbers in an array, or one number with "c2", "c3", "c4".
void Reader_Curve(json_object* key, SkeletonTimeline* t, int32_t i)
{
    json_object* curve = SkeletonJson_Get(key, "curve");
    // Without a curve the key keeps the mode its freshly made array gave it.
    if (!curve)
        return;
    // Each key owns four floats, x1, y1, x2, y2, so key 2 starts at 8.
    float* b = &t->bezier[4 * i];
    if (json_object_is_type(curve, json_type_string)) {
        if (std::strcmp(json_object_get_string(curve), "stepped") == 0)
            t->curves[i] = SKELETON_CURVE_STEPPED;
    } else if (SkeletonJson_IsArray(curve) && json_object_array_length(curve) >= 4) {
        for (int j = 0; j < 4; j++) {
            json_object* v = json_object_array_get_idx(curve, size_t(j));
            b[j] = SkeletonJson_IsNumber(v) ? float(json_object_get_double(v)) : 0.0f;
        }
        t->curves[i] = SKELETON_CURVE_BEZIER;
    } else if (SkeletonJson_IsNumber(curve)) {
        b[0] = float(json_object_get_double(curve));
        // In this form "curve" itself is x1 and the others default to 0, 1 and 1: a lone 0.25
        // gives the control points (0.25, 0) and (1, 1).
        b[1] = SkeletonJson_Float(key, "c2", 0);
        b[2] = SkeletonJson_Float(key, "c3", 1);
        b[3] = SkeletonJson_Float(key, "c4", 1);
        t->curves[i] = SKELETON_CURVE_BEZIER;
    }
    // Stepped and plain keys need no table, so they stop here.
    if (t->curves[i] != SKELETON_CURVE_BEZIER)
        return;
    for (int j = 0; j < 4; j += 2)  // x control points stay inside the key span so time maps one way
        b[j] = b[j] < 0 ? 0 : b[j] > 1 ? 1 : b[j];
    // Made at the first Bézier key, with 65 floats for each key of the timeline, so key 2 reads
    // from 130. Timelines without such curves pay nothing. It needs keyCount to be set already.
    if (!t->bezierTables)
        t->bezierTables = SkeletonText_Array<float>(size_t(t->keyCount) * size_t(SKELETON_CURVE_TABLE));
    // A curve whose table strays past the tolerance of 0.001 is marked to be solved when applied;
    // its table stays allocated but is not meant to be read.
    if (!SkeletonCurve_BuildTable(b, &t->bezierTables[size_t(SKELETON_CURVE_TABLE) * size_t(i)]))
        t->curves[i] = SKELETON_CURVE_BEZIER_SOLVED;
}

// A timeline with the keys of `keys` and `values` floats per key; null when the list is empty.
SkeletonTimeline* Anim_NewTimeline(SkeletonAnimationData* a, json_object* keys, int32_t kind, int32_t target,
    int32_t values)
{
    // The list must already be known to be an array; the callers test that.
    size_t n = json_object_array_length(keys);
    if (n == 0)
        return nullptr;
    // Takes the next place in an array whose size Anim_TimelineBound fixed in advance. The array
    // never grows, so pointers to its timelines stay valid.
    SkeletonTimeline* t = &a->timelines[a->timelineCount++];
    t->kind = kind;
    t->target = target;
    t->keyCount = int32_t(n);
    t->values = values;
    // Keys lie one after another with the time first, then their values. With 2 values the stride
    // is 3, so key 3 has its time at 9 and its values at 10 and 11. The caller fills in the
    // values.
    t->frames = SkeletonText_Array<float>(n * size_t(1 + values));
    t->curves = SkeletonText_Array<uint8_t>(n);
    t->bezier = SkeletonText_Array<float>(n * 4);
    for (size_t i = 0; i < n; i++) {
        json_object* key = json_object_array_get_idx(keys, i);
        float time = SkeletonJson_Float(key, "time", 0);
        t->frames[i * size_t(1 + values)] = time;
        // The animation lasts until the latest key of its timelines; no duration is read from the
        // JSON.
        if (time > a->duration)
            a->duration = time;
        Reader_Curve(key, t, int32_t(i));
    }
    // Holds one over the length of the span after each key, so applying can multiply instead of
    // divide: keys at 0.5 and 0.75 give 4. The last key has no span, and two keys at the same time
    // get 0, which avoids a division by zero.
    t->spanScales = SkeletonText_Array<float>(n);
    for (size_t i = 0; i + 1 < n; i++) {
        float length = t->frames[(i + 1) * size_t(1 + values)] - t->frames[i * size_t(1 + values)];
        t->spanScales[i] = length > 0 ? 1.0f / length : 0.0f;
    }
    return t;
}

// Equal times are allowed and only a step back in time fails. It runs after the values are read,
// and every timeline reader calls it before reporting success.
bool Anim_KeysSorted(JsonReader* r, const SkeletonTimeline* t, const char* animation)
{
    for (int32_t i = 1; i < t->keyCount; i++)
        if (t->frames[i * (1 + t->values)] < t->frames[(i - 1) * (1 + t->values)])
            return Reader_Fail(r, "Keys out of order in animation %s", animation);
    return true;
}

bool Anim_Bones(JsonReader* r, SkeletonAnimationData* a, json_object* bones)
{
    json_object_object_foreach(bones, boneName, timelines) {
        int32_t bone = SkeletonData_FindBone(r->data, boneName);
        if (bone < 0 || !SkeletonJson_IsObject(timelines))
            return Reader_Fail(r, "Animation bone not found: %s", boneName);
        json_object_object_foreach(timelines, kindName, keys) {
            if (!SkeletonJson_IsArray(keys))
                return Reader_Fail(r, "Timeline %s of %s is not a list", kindName, boneName);
            // The branches below set the kind or leave with an error, so it is always set when
            // used.
            int32_t kind;
            const char *first = "x", *second = "y";
            float fallback = 0;
            if (std::strcmp(kindName, "rotate") == 0)
                kind = SKELETON_TIMELINE_ROTATE;
            else if (std::strcmp(kindName, "translate") == 0)
                kind = SKELETON_TIMELINE_TRANSLATE;
            else if (std::strcmp(kindName, "scale") == 0)
                kind = SKELETON_TIMELINE_SCALE, fallback = 1;
            else if (std::strcmp(kindName, "shear") == 0)
                kind = SKELETON_TIMELINE_SHEAR;
            else
                return Reader_Fail(r, "Unknown bone timeline: %s", kindName);
            // A rotation stores one number per key and the other kinds two, which gives the
            // strides 2 and 3 used in the loop. An empty list gives no timeline and is skipped
            // without error.
            SkeletonTimeline* t =
                Anim_NewTimeline(a, keys, kind, bone, kind == SKELETON_TIMELINE_ROTATE ? 1 : 2);
            for (int32_t i = 0; t && i < t->keyCount; i++) {
                json_object* key = json_object_array_get_idx(keys, size_t(i));
                if (kind == SKELETON_TIMELINE_ROTATE) {
                    json_object* angle = SkeletonJson_Get(key, "angle");
                    // "angle" is taken when present, else "value", and 0 when neither is there.
                    t->frames[2 * i + 1] = angle ? SkeletonJson_Float(key, "angle", 0) : SkeletonJson_Float(key, "value", 0);
                } else {
                    t->frames[3 * i + 1] = SkeletonJson_Float(key, first, fallback);
                    t->frames[3 * i + 2] = SkeletonJson_Float(key, second, fallback);
                }
            }
            if (t && !Anim_KeysSorted(r, t, a->name))
                return false;
        }
    }
    return true;
}

bool Anim_Slots(JsonReader* r, SkeletonAnimationData* a, json_object* slots)
{
    json_object_object_foreach(slots, slotName, timelines) {
        int32_t slot = SkeletonData_FindSlot(r->data, slotName);
        if (slot < 0 || !SkeletonJson_IsObject(timelines))
            return Reader_Fail(r, "Animation slot not found: %s", slotName);
        json_object_object_foreach(timelines, kindName, keys) {
            if (!SkeletonJson_IsArray(keys))
                return Reader_Fail(r, "Timeline %s of %s is not a list", kindName, slotName);
            SkeletonTimeline* t;
            if (std::strcmp(kindName, "attachment") == 0) {
                // Zero values per key: the names are kept in an array beside the times, not among
                // the floats.
                t = Anim_NewTimeline(a, keys, SKELETON_TIMELINE_ATTACHMENT, slot, 0);
                if (t)
                    t->names = SkeletonText_Array<char*>(size_t(t->keyCount));
                // A key with no name, or a null one, stores null rather than an empty string.
                for (int32_t i = 0; t && i < t->keyCount; i++)
                    t->names[i] = SkeletonText_Copy(
                        SkeletonJson_String(json_object_array_get_idx(keys, size_t(i)), "name", nullptr));
            } else if (std::strcmp(kindName, "color") == 0) {
                t = Anim_NewTimeline(a, keys, SKELETON_TIMELINE_COLOUR, slot, 4);
                for (int32_t i = 0; t && i < t->keyCount; i++) {
                    // The stride is 5, the time and then four colour channels, so key 1 has its
                    // time at 5 and its red at 6.
                    float* c = &t->frames[5 * i + 1];
                    // White is written first because Reader_Colour leaves the channels alone when
                    // the key has no colour.
                    c[0] = c[1] = c[2] = c[3] = 1;
                    if (!Reader_Colour(r, json_object_array_get_idx(keys, size_t(i)), "color", c))
                        return false;
                }
            } else if (std::strcmp(kindName, "twoColor") == 0) {
                t = Anim_NewTimeline(a, keys, SKELETON_TIMELINE_TWO_COLOUR, slot, 7);
                for (int32_t i = 0; t && i < t->keyCount; i++) {
                    json_object* key = json_object_array_get_idx(keys, size_t(i));
                    float* c = &t->frames[8 * i + 1];
                    // Read into four floats because Reader_Colour writes an alpha, but only three
                    // are kept: a key holds its time, four light channels and three dark ones,
                    // eight floats in all.
                    float dark[4] = {0, 0, 0, 1};
                    c[0] = c[1] = c[2] = c[3] = 1;
                    if (!Reader_Colour(r, key, "light", c) || !Reader_Colour(r, key, "dark", dark))
                        return false;
                    c[4] = dark[0], c[5] = dark[1], c[6] = dark[2];
                }
            } else {
                return Reader_Fail(r, "Unknown slot timeline: %s", kindName);
            }
            if (t && !Anim_KeysSorted(r, t, a->name))
                return false;
        }
    }
    return true;
}

// Reads vertex animation, nested as skin, slot and attachment. Linked meshes must have their
// geometry by now, since the size of a key's array comes from the attachment's own vertices.
bool Anim_Deform(JsonReader* r, SkeletonAnimationData* a, json_object* deform)
{
    json_object_object_foreach(deform, skinName, slots) {
        int32_t skin = SkeletonData_FindSkin(r->data, skinName);
        if (skin < 0 || !SkeletonJson_IsObject(slots))
            return Reader_Fail(r, "Deform skin not found: %s", skinName);
        json_object_object_foreach(slots, slotName, attachments) {
            int32_t slot = SkeletonData_FindSlot(r->data, slotName);
            if (slot < 0 || !SkeletonJson_IsObject(attachments))
                return Reader_Fail(r, "Deform slot not found: %s", slotName);
            json_object_object_foreach(attachments, name, keys) {
                const SkeletonAttachment* at = SkeletonSkin_Find(&r->data->skins[skin], slot, name);
                if (!at || !at->vertices || at->kind == SKELETON_ATTACHMENT_REGION || !SkeletonJson_IsArray(keys))
                    return Reader_Fail(r, "Deform attachment not found: %s", name);
                SkeletonTimeline* t = Anim_NewTimeline(a, keys, SKELETON_TIMELINE_DEFORM, slot, 0);
                if (!t)
                    continue;
                // Borrowed from the skin; the timeline must not outlive it and does not free it.
                t->attachment = at;
                t->deforms = SkeletonText_Array<float*>(size_t(t->keyCount));
                // Weighted meshes deform their weighted offsets, others their plain vertices.
                int32_t length = at->bones ? at->vertexCount / 3 * 2 : at->vertexCount;
                for (int32_t i = 0; i < t->keyCount; i++) {
                    json_object* key = json_object_array_get_idx(keys, size_t(i));
                    float* v = SkeletonText_Array<float>(size_t(length));
                    // Stored before the checks, so a failure below leaves the array to be freed
                    // with the timeline.
                    t->deforms[i] = v;
                    json_object* list = SkeletonJson_Get(key, "vertices");
                    int32_t start = SkeletonJson_Int(key, "offset", 0);
                    if (list && SkeletonJson_IsArray(list)) {
                        size_t n = json_object_array_length(list);
                        // A key may list only a run of values: offset 4 with 2 numbers sets
                        // entries 4 and 5, and the rest stay as allocated. The sum is taken in 64
                        // bits so that a huge offset cannot wrap past the test.
                        if (start < 0 || int64_t(start) + int64_t(n) > length)
                            return Reader_Fail(r, "Deform of %s has too many vertices", name);
                        for (size_t j = 0; j < n; j++) {
                            json_object* item = json_object_array_get_idx(list, j);
                            v[size_t(start) + j] = SkeletonJson_IsNumber(item) ? float(json_object_get_double(item)) : 0;
                        }
                    }
                    // Plain attachments store finished positions, so the base vertices are added
                    // to the offsets once at load. Weighted ones keep bare offsets, which is why
                    // the two kinds must be applied differently.
                    if (!at->bones)
                        for (int32_t j = 0; j < length; j++)
                            v[j] += at->vertices[j];
                }
                if (!Anim_KeysSorted(r, t, a->name))
                    return false;
            }
        }
    }
    return true;
}

// Turns each key's sparse list of moved slots into a full order, where order[position] is a slot
// index. Moved slots are placed first and the others fill the gaps in their original sequence.
// With 4 slots and slot 0 moved by 2, order[2] is 0, the unmoved are 1, 2, 3, and the result is 1,
// 2, 0, 3.
bool Anim_DrawOrder(JsonReader* r, SkeletonAnimationData* a, json_object* keys)
{
    SkeletonTimeline* t = Anim_NewTimeline(a, keys, SKELETON_TIMELINE_DRAW_ORDER, -1, 0);
    if (!t)
        return true;
    int32_t slots = r->data->slotCount;
    t->orders = SkeletonText_Array<int32_t*>(size_t(t->keyCount));
    for (int32_t i = 0; i < t->keyCount; i++) {
        json_object* offsets = SkeletonJson_Get(json_object_array_get_idx(keys, size_t(i)), "offsets");
        // A key without offsets keeps a null order, which stands apart from an order that was
        // spelled out.
        if (!offsets)
            continue;
        if (!SkeletonJson_IsArray(offsets))
            return Reader_Fail(r, "Draw order offsets are malformed");
        int32_t* order = SkeletonText_Array<int32_t>(size_t(slots));
        int32_t* unchanged = SkeletonText_Array<int32_t>(size_t(slots));
        t->orders[i] = order;
        // Marks each position as free; 0 would not do, as it is a slot index.
        for (int32_t s = 0; s < slots; s++)
            order[s] = -1;
        int32_t original = 0, unchangedCount = 0;
        bool ok = true;
        for (size_t j = 0; ok && j < json_object_array_length(offsets); j++) {
            json_object* o = json_object_array_get_idx(offsets, j);
            int32_t slot = SkeletonData_FindSlot(r->data, SkeletonJson_String(o, "slot", ""));
            // Moved slots must be listed in rising slot order. An unknown slot is -1, and a
            // repeated one lies below original because that was advanced past it, so both fail
            // here.
            if (slot < original) {
                ok = false;
                break;
            }
            // The slots skipped between two listed ones did not move; they are set aside in order.
            while (original != slot)
                unchanged[unchangedCount++] = original++;
            int32_t at = original + SkeletonJson_Int(o, "offset", 0);
            // Two slots may not claim the same position, and a position must lie within the slot
            // list.
            ok = at >= 0 && at < slots && order[at] == -1;
            if (ok)
                order[at] = original++;
        }
        while (ok && original < slots)
            unchanged[unchangedCount++] = original++;
        // Filling from the back takes the unmoved slots off the end of their list. Moved slots and
        // gaps add up to the slot count, so the list runs out exactly when the gaps do.
        for (int32_t s = slots - 1; ok && s >= 0; s--)
            if (order[s] == -1)
                order[s] = unchanged[--unchangedCount];
        MemoryManager::Free(unchanged);
        if (!ok)
            return Reader_Fail(r, "Draw order offsets are inconsistent");
    }
    return Anim_KeysSorted(r, t, a->name);
}

bool Anim_Events(JsonReader* r, SkeletonAnimationData* a, json_object* keys)
{
    SkeletonTimeline* t = Anim_NewTimeline(a, keys, SKELETON_TIMELINE_EVENT, -1, 0);
    if (!t)
        return true;
    // Points into the timelines array as a shortcut for event queries, so it is not freed on its
    // own. It stays null when the list is empty.
    a->events = t;
    t->events = SkeletonText_Array<int32_t>(size_t(t->keyCount));
    t->eventInts = SkeletonText_Array<int32_t>(size_t(t->keyCount));
    t->eventFloats = SkeletonText_Array<float>(size_t(t->keyCount));
    t->eventStrings = SkeletonText_Array<char*>(size_t(t->keyCount));
    for (int32_t i = 0; i < t->keyCount; i++) {
        json_object* key = json_object_array_get_idx(keys, size_t(i));
        const char* name = SkeletonJson_String(key, "name", "");
        int32_t e = SkeletonData_FindEvent(r->data, name);
        if (e < 0)
            return Reader_Fail(r, "Event not found: %s", name);
        const SkeletonEventData& data = r->data->events[e];
        t->events[i] = e;
        // A key's own number wins over the value in the event's definition.
        t->eventInts[i] = SkeletonJson_Int(key, "int", data.intValue);
        t->eventFloats[i] = SkeletonJson_Float(key, "float", data.floatValue);
        // Unlike the numbers, a missing string is stored as null and the event's own text is not
        // copied in.
        t->eventStrings[i] = SkeletonText_Copy(SkeletonJson_String(key, "string", nullptr));
    }
    return Anim_KeysSorted(r, t, a->name);
}

// Keys of a constraint: each key's values read by name with their defaults.
bool Anim_ConstraintKeys(JsonReader* r, SkeletonAnimationData* a, json_object* keys, int32_t kind, int32_t constraint,
    const char* const* names, const float* defaults, int32_t values)
{
    if (!SkeletonJson_IsArray(keys))
        return Reader_Fail(r, "Constraint keys are not a list");
    SkeletonTimeline* t = Anim_NewTimeline(a, keys, kind, constraint, values);
    for (int32_t i = 0; t && i < t->keyCount; i++) {
        json_object* key = json_object_array_get_idx(keys, size_t(i));
        // Skips the key's time. For ik with 5 values the stride is 6, so key 1 has its time at 6
        // and its first value at 7.
        float* v = &t->frames[i * (1 + values) + 1];
        for (int32_t j = 0; j < values; j++)
            v[j] = SkeletonJson_Float(key, names[j], defaults[j]);
        // The last three ik values are booleans in the JSON, so they are read again here as
        // floats: the bend as 1 or -1, the other two as 1 or 0.
        if (kind == SKELETON_TIMELINE_IK) {
            v[2] = SkeletonJson_Bool(key, "bendPositive", true) ? 1.0f : -1.0f;
            v[3] = SkeletonJson_Bool(key, "compress", false) ? 1.0f : 0.0f;
            v[4] = SkeletonJson_Bool(key, "stretch", false) ? 1.0f : 0.0f;
        }
    }
    return !t || Anim_KeysSorted(r, t, a->name);
}

bool Anim_Constraints(JsonReader* r, SkeletonAnimationData* a, json_object* body)
{
    static const char* const ikNames[] = {"mix", "softness", "", "", ""};
    static const float ikDefaults[] = {1, 0, 1, 0, 0};
    static const char* const transformNames[] = {"rotateMix", "translateMix", "scaleMix", "shearMix"};
    static const float transformDefaults[] = {1, 1, 1, 1};
    static const char* const pathNames[][2] = {{"position", ""}, {"spacing", ""}, {"rotateMix", "translateMix"}};
    static const float pathDefaults[][2] = {{0, 0}, {0, 0}, {1, 1}};
    static const char* const pathKinds[] = {"position", "spacing", "mix"};
    // One row per constraint group that shares the layout of name and key list; path constraints
    // have one more level and are handled after the loop.
    struct Keyed {
        const char* key;
        int32_t constraint, timeline;
        const char* const* names;
        const float* defaults;
        int32_t values;
    };
    const Keyed keyed[] = {{"ik", SKELETON_CONSTRAINT_IK, SKELETON_TIMELINE_IK, ikNames, ikDefaults, 5},
        {"transform", SKELETON_CONSTRAINT_TRANSFORM, SKELETON_TIMELINE_TRANSFORM, transformNames, transformDefaults, 4}};
    json_object* v;
    for (const Keyed& k : keyed) {
        if (!(v = SkeletonJson_Get(body, k.key)))
            continue;
        if (!SkeletonJson_IsObject(v))
            return Reader_Fail(r, "Animation %s has malformed %s keys", a->name, k.key);
        json_object_object_foreach(v, name, keys) {
            // The index refers to the sorted constraint list, so sorting has to be finished before
            // any animation is read.
            int32_t c = SkeletonData_FindConstraint(r->data, k.constraint, name);
            if (c < 0)
                return Reader_Fail(r, "Constraint not found: %s", name);
            if (!Anim_ConstraintKeys(r, a, keys, k.timeline, c, k.names, k.defaults, k.values))
                return false;
        }
    }
    // Either spelling is accepted, and "paths" wins when both are there.
    if (!(v = SkeletonJson_Get(body, "paths")))
        v = SkeletonJson_Get(body, "path");
    if (v) {
        if (!SkeletonJson_IsObject(v))
            return Reader_Fail(r, "Animation %s has malformed path keys", a->name);
        json_object_object_foreach(v, name, timelines) {
            int32_t c = SkeletonData_FindConstraint(r->data, SKELETON_CONSTRAINT_PATH, name);
            if (c < 0 || !SkeletonJson_IsObject(timelines))
                return Reader_Fail(r, "Path constraint not found: %s", name);
            json_object_object_foreach(timelines, kindName, keys) {
                int32_t k = 0;
                while (k < 3 && std::strcmp(kindName, pathKinds[k]) != 0)
                    k++;
                if (k == 3)
                    return Reader_Fail(r, "Unknown path timeline: %s", kindName);
                // The kind is found by adding k, so the position, spacing and mix timeline
                // constants must follow one another in the order of pathKinds. Only mix, with k at
                // 2, has two values per key.
                if (!Anim_ConstraintKeys(r, a, keys, SKELETON_TIMELINE_PATH_POSITION + k, c, pathNames[k],
                        pathDefaults[k], k == 2 ? 2 : 1))
                    return false;
            }
        }
    }
    return true;
}

// The number of timelines an animation body holds, so the array is made once.
size_t Anim_TimelineBound(json_object* body)
{
    size_t n = 0;
    json_object_object_foreach(body, kind, value) {
        // This must count at least every list that Anim_NewTimeline may be called for, since that
        // function takes places without checking room. Counting too many is harmless: both
        // spellings of the draw order count although one is read, and empty lists count too. A new
        // timeline group needs a matching branch here.
        if (std::strcmp(kind, "events") == 0 || std::strcmp(kind, "drawOrder") == 0 || std::strcmp(kind, "draworder") == 0) {
            n++;
        } else if ((std::strcmp(kind, "ik") == 0 || std::strcmp(kind, "transform") == 0) && SkeletonJson_IsObject(value)) {
            n += size_t(json_object_object_length(value));
        } else if (std::strcmp(kind, "bones") == 0 || std::strcmp(kind, "slots") == 0 || std::strcmp(kind, "paths") == 0
                   || std::strcmp(kind, "path") == 0) {
            if (SkeletonJson_IsObject(value)) {
                json_object_object_foreach(value, target, timelines) {
                    (void)target;
                    if (SkeletonJson_IsObject(timelines))
                        n += size_t(json_object_object_length(timelines));
                }
            }
        } else if (std::strcmp(kind, "deform") == 0 && SkeletonJson_IsObject(value)) {
            json_object_object_foreach(value, skin, slots) {
                (void)skin;
                if (!SkeletonJson_IsObject(slots))
                    continue;
                json_object_object_foreach(slots, slot, attachments) {
                    (void)slot;
                    if (SkeletonJson_IsObject(attachments))
                        n += size_t(json_object_object_length(attachments));
                }
            }
        }
    }
    return n;
}

bool Reader_Animations(JsonReader* r, json_object* animations)
{
    SkeletonData* d = r->data;
    if (!animations)
        return true;
    if (!SkeletonJson_IsObject(animations))
        return Reader_Fail(r, "Animations are malformed");
    d->animations = SkeletonText_Array<SkeletonAnimationData>(size_t(json_object_object_length(animations)));
    json_object_object_foreach(animations, name, body) {
        // Counted at once, so that an animation that fails partway is still released with its name
        // and the timelines begun so far.
        SkeletonAnimationData* a = &d->animations[d->animationCount++];
        a->name = SkeletonText_Copy(name);
        if (!SkeletonJson_IsObject(body))
            return Reader_Fail(r, "Animation %s is malformed", name);
        a->timelines = SkeletonText_Array<SkeletonTimeline>(Anim_TimelineBound(body));
        json_object* v;
        // The message given here shows up only when the group is not an object; if the inner
        // reader failed, its own message was recorded first and stands.
        if ((v = SkeletonJson_Get(body, "bones")) && (!SkeletonJson_IsObject(v) || !Anim_Bones(r, a, v)))
            return Reader_Fail(r, "Animation %s has malformed bones", name);
        if ((v = SkeletonJson_Get(body, "slots")) && (!SkeletonJson_IsObject(v) || !Anim_Slots(r, a, v)))
            return Reader_Fail(r, "Animation %s has malformed slots", name);
        if ((v = SkeletonJson_Get(body, "deform")) && (!SkeletonJson_IsObject(v) || !Anim_Deform(r, a, v)))
            return Reader_Fail(r, "Animation %s has a malformed deform", name);
        if (!(v = SkeletonJson_Get(body, "drawOrder")))
            v = SkeletonJson_Get(body, "draworder");
        if (v && (!SkeletonJson_IsArray(v) || !Anim_DrawOrder(r, a, v)))
            return Reader_Fail(r, "Animation %s has a malformed draw order", name);
        if ((v = SkeletonJson_Get(body, "events")) && (!SkeletonJson_IsArray(v) || !Anim_Events(r, a, v)))
            return Reader_Fail(r, "Animation %s has malformed events", name);
        // Returns without a message of its own because Anim_Constraints has recorded one on each
        // of its failures.
        if (!Anim_Constraints(r, a, body))
            return false;
    }
    return true;
}

// The mode named by the key among the names (the first when the key is absent); −1 for another name.
int32_t SkeletonJson_Mode(json_object* object, const char* key, const char* const* names, int32_t count)
{
    // A value that is not text also reads as the first name, so only an unknown string leads to
    // -1.
    const char* text = SkeletonJson_String(object, key, names[0]);
    for (int32_t i = 0; i < count; i++)
        if (std::strcmp(text, names[i]) == 0)
            return i;
    return -1;
}

// Reads the fields the three kinds share, then those of its own kind. The first part resolves
// names to indices, so bones and slots must be there already. The meaning of values[] depends on
// the kind: mix and softness for ik, four mixes for transform, and position, spacing and two mixes
// for path.
bool Constraint_Read(JsonReader* r, SkeletonConstraintData* c, int32_t kind, json_object* body)
{
    SkeletonData* d = r->data;
    c->kind = kind;
    const char* name = SkeletonJson_String(body, "name", nullptr);
    if (!name)
        return Reader_Fail(r, "A constraint has no name");
    c->name = SkeletonText_Copy(name);
    c->order = SkeletonJson_Int(body, "order", 0);
    json_object* bones = SkeletonJson_Get(body, "bones");
    if (!SkeletonJson_IsArray(bones) || json_object_array_length(bones) == 0)
        return Reader_Fail(r, "Constraint %s has no bones", name);
    size_t n = json_object_array_length(bones);
    // An ik constraint works on one bone or on a pair; an empty list was refused just above.
    if (kind == SKELETON_CONSTRAINT_IK && n > 2)
        return Reader_Fail(r, "Constraint %s bends more than two bones", name);
    c->bones = SkeletonText_Array<int32_t>(n);
    for (size_t j = 0; j < n; j++) {
        json_object* b = json_object_array_get_idx(bones, j);
        const char* bone = b && json_object_is_type(b, json_type_string) ? json_object_get_string(b) : "";
        int32_t index = SkeletonData_FindBone(d, bone);
        if (index < 0)
            return Reader_Fail(r, "Constraint bone not found: %s", bone);
        // Counted one at a time as they are found, so boneCount covers just the indices already
        // written.
        c->bones[c->boneCount++] = index;
    }
    // Two ik bones are a parent and its child.
    if (kind == SKELETON_CONSTRAINT_IK && n == 2 && d->bones[c->bones[1]].parent != c->bones[0])
        return Reader_Fail(r, "Constraint %s bends bones that are not parent and child", name);
    const char* target = SkeletonJson_String(body, "target", "");
    // A path constraint aims at a slot, since the path is an attachment; the other two aim at a
    // bone. The number in target must therefore be read together with the kind.
    c->target = kind == SKELETON_CONSTRAINT_PATH ? SkeletonData_FindSlot(d, target) : SkeletonData_FindBone(d, target);
    if (c->target < 0)
        return Reader_Fail(r, "Constraint target not found: %s", target);
    if (kind == SKELETON_CONSTRAINT_IK) {
        c->values[0] = SkeletonJson_Float(body, "mix", 1);
        c->values[1] = SkeletonJson_Float(body, "softness", 0);
        // Stored as a sign, the same form that the animated ik keys use.
        c->bendDirection = SkeletonJson_Bool(body, "bendPositive", true) ? 1 : -1;
        c->compress = SkeletonJson_Bool(body, "compress", false);
        c->stretch = SkeletonJson_Bool(body, "stretch", false);
        c->uniform = SkeletonJson_Bool(body, "uniform", false);
        return true;
    }
    c->offsetRotation = SkeletonJson_Float(body, "rotation", 0);
    if (kind == SKELETON_CONSTRAINT_TRANSFORM) {
        c->values[0] = SkeletonJson_Float(body, "rotateMix", 1);
        c->values[1] = SkeletonJson_Float(body, "translateMix", 1);
        c->values[2] = SkeletonJson_Float(body, "scaleMix", 1);
        c->values[3] = SkeletonJson_Float(body, "shearMix", 1);
        c->offsetX = SkeletonJson_Float(body, "x", 0);
        c->offsetY = SkeletonJson_Float(body, "y", 0);
        c->offsetScaleX = SkeletonJson_Float(body, "scaleX", 0);
        c->offsetScaleY = SkeletonJson_Float(body, "scaleY", 0);
        c->offsetShearY = SkeletonJson_Float(body, "shearY", 0);
        c->relative = SkeletonJson_Bool(body, "relative", false);
        c->local = SkeletonJson_Bool(body, "local", false);
        return true;
    }
    static const char* const positions[] = {"percent", "fixed"};
    static const char* const spacings[] = {"length", "fixed", "percent"};
    static const char* const rotations[] = {"tangent", "chain", "chainScale"};
    int32_t position = SkeletonJson_Mode(body, "positionMode", positions, 2);
    // An unknown name gives -1 and ends up as fixed here for a moment, but the test on position
    // below rejects it.
    c->positionMode = position == 0 ? SKELETON_POSITION_PERCENT : SKELETON_POSITION_FIXED;
    c->spacingMode = SkeletonJson_Mode(body, "spacingMode", spacings, 3);
    c->rotateMode = SkeletonJson_Mode(body, "rotateMode", rotations, 3);
    if (position < 0 || c->spacingMode < 0 || c->rotateMode < 0)
        return Reader_Fail(r, "Constraint %s has an unknown mode", name);
    c->values[0] = SkeletonJson_Float(body, "position", 0);
    c->values[1] = SkeletonJson_Float(body, "spacing", 0);
    c->values[2] = SkeletonJson_Float(body, "rotateMix", 1);
    c->values[3] = SkeletonJson_Float(body, "translateMix", 1);
    return true;
}

// The update order under construction: which bones are posed as things stand.
struct UpdateOrder {
    SkeletonData* data;
    // One mark per bone: 0 still to be posed, 1 posed, and 2 used only inside Order_Reset.
    uint8_t* posed;
};

// Adds a bone to the order after its ancestors and does nothing for one already posed. On a chain
// 0, 1, 2, asking for bone 2 writes 0, 1, 2, and asking again writes nothing. The recursion ends
// because a parent's index is lower than its child's.
void Order_Bone(UpdateOrder* o, int32_t bone)
{
    if (o->posed[bone])
        return;
    int32_t parent = o->data->bones[bone].parent;
    if (parent >= 0)
        Order_Bone(o, parent);
    o->data->updateOrder[o->data->updateCount++] = bone;
    o->posed[bone] = 1;
}

// The bones below one a constraint moved must be posed again after it.
void Order_Reset(UpdateOrder* o, int32_t bone)
{
    const SkeletonData* d = o->data;
    for (int32_t i = bone + 1; i < d->boneCount; i++) {  // children follow their parents in the data
        int32_t parent = d->bones[i].parent;
        // Relies on ascending indices, so one sweep reaches every descendant. On a chain 0, 1, 2
        // with bone 0 moved, bone 1 is marked for its parent and bone 2 because bone 1 bears the
        // mark.
        if (parent == bone || (parent > bone && o->posed[parent] == 2))
            o->posed[i] = 2;  // below the bone
    }
    // The marks turn to 0 only after the sweep, because during it 2 has to stand apart from bones
    // that were never posed.
    for (int32_t i = bone + 1; i < d->boneCount; i++)
        if (o->posed[i] == 2)
            o->posed[i] = 0;
}

// Each constraint after the bones it reads; every bone after the constraints that move its parents.
void Reader_UpdateOrder(SkeletonData* d)
{
    // A bone is posed at most twice over: once early and once after the constraints.
    d->updateOrder = SkeletonText_Array<int32_t>(size_t(2 * d->boneCount + d->constraintCount));
    // The marks are expected to start at 0, meaning that no bone is posed yet.
    UpdateOrder o{d, SkeletonText_Array<uint8_t>(size_t(d->boneCount))};
    for (int32_t c = 0; c < d->constraintCount; c++) {
        const SkeletonConstraintData& k = d->constraints[c];
        if (k.kind == SKELETON_CONSTRAINT_PATH) {
            Order_Bone(&o, d->slots[k.target].boneIndex);
            for (int32_t s = 0; s < d->skinCount; s++)  // the bones a weighted path hangs on
                for (int32_t a = 0; a < d->skins[s].attachmentCount; a++) {
                    const SkeletonSkinEntry& e = d->skins[s].attachments[a];
                    if (e.slot != k.target || e.attachment->kind != SKELETON_ATTACHMENT_PATH || !e.attachment->bones)
                        continue;
                    for (int32_t i = 0; i < e.attachment->boneCount;) {
                        // Walks the list as Reader_Vertices wrote it: a count, then that many bone
                        // indices.
                        int32_t n = e.attachment->bones[i++];
                        for (int32_t j = 0; j < n && i < e.attachment->boneCount; j++)
                            Order_Bone(&o, e.attachment->bones[i++]);
                    }
                }
        } else {
            Order_Bone(&o, k.target);
        }
        for (int32_t i = 0; i < k.boneCount; i++)
            Order_Bone(&o, k.bones[i]);
        // Constraints share the list with bones as negative numbers: constraint 0 is -1 and
        // constraint 2 is -3. The reader gets the index back with the same formula, -1 minus the
        // entry.
        d->updateOrder[d->updateCount++] = -1 - c;
        for (int32_t i = 0; i < k.boneCount; i++)
            Order_Reset(&o, k.bones[i]);
        // Resetting a parent also clears its constrained child, but the constraint has just set
        // that child and posing it again would undo the work, hence the marks are put back. Take
        // bones 0, 1, 2, 3 in a chain, bone 4 below 0 and an ik on 1 and 2 aimed at 4: the order
        // is 0, 4, 1, 2, -1, 3.
        for (int32_t i = 0; i < k.boneCount; i++)
            o.posed[k.bones[i]] = 1;
    }
    // Picks up the bones no constraint asked for and those cleared after the last constraint.
    for (int32_t i = 0; i < d->boneCount; i++)
        Order_Bone(&o, i);
    MemoryManager::Free(o.posed);
}

// Ik, transform and path constraints, put in the order they apply (their "order", ties as listed).
bool Reader_Constraints(JsonReader* r, json_object* root)
{
    // The position in this list is passed on as the constraint's kind, so the names must keep the
    // order of the kind constants.
    static const char* const kinds[] = {"ik", "transform", "path"};
    size_t total = 0;
    for (const char* kind : kinds) {
        json_object* list = SkeletonJson_Get(root, kind);
        if (list && !SkeletonJson_IsArray(list))
            return Reader_Fail(r, "Constraints %s are malformed", kind);
        total += list ? json_object_array_length(list) : 0;
    }
    SkeletonData* d = r->data;
    d->constraints = SkeletonText_Array<SkeletonConstraintData>(total);
    for (int32_t kind = 0; kind < 3; kind++) {
        json_object* list = SkeletonJson_Get(root, kinds[kind]);
        for (size_t i = 0; list && i < json_object_array_length(list); i++)
            if (!Constraint_Read(r, &d->constraints[d->constraintCount++], kind, json_object_array_get_idx(list, i)))
                return false;
    }
    // An insertion sort that swaps only on a strictly greater order, which keeps equal ones as
    // read: ik, then transform, then path. Orders 2, 0, 1 become 0, 1, 2.
    for (int32_t i = 1; i < d->constraintCount; i++)
        for (int32_t j = i; j > 0 && d->constraints[j - 1].order > d->constraints[j].order; j--) {
            // A plain struct copy moves the name and bone pointers along, so each still has one
            // owner after the swap.
            SkeletonConstraintData swap = d->constraints[j];
            d->constraints[j] = d->constraints[j - 1];
            d->constraints[j - 1] = swap;
        }
    return true;
}

} // namespace

// Parses the text and returns data that the caller frees with SkeletonData_Free, or null with a
// message in error, which must hold 256 bytes. On success error is left empty.
SkeletonData* SkeletonData_Read(const char* text, int64_t length, const SkeletonAtlas* atlas, char* error)
{
    error[0] = '\0';
    // json-c takes the length as an int, so longer text is refused before the cast.
    if (!text || length <= 0 || length > INT32_MAX) {
        std::snprintf(error, 256, "Skeleton text is empty");
        return nullptr;
    }
    // The 64 is the deepest nesting the parser accepts, which bounds its work on deeply nested
    // text.
    json_tokener* tokener = json_tokener_new_ex(64);
    json_object* root = tokener ? json_tokener_parse_ex(tokener, text, int(length)) : nullptr;
    // Cut-off text gives no root and a "continue" status rather than an error, so success is asked
    // for explicitly, and before the tokener is freed.
    bool complete = tokener && json_tokener_get_error(tokener) == json_tokener_success;
    if (tokener)
        json_tokener_free(tokener);
    if (!root || !complete || !SkeletonJson_IsObject(root)) {
        // json_object_put accepts null, so this also covers the case where parsing gave nothing.
        json_object_put(root);
        std::snprintf(error, 256, "Skeleton text is not a JSON object");
        return nullptr;
    }
    // The readers count up from the zeros they expect in this new block, and a failed read frees
    // it through the same counts.
    JsonReader r{SkeletonText_Array<SkeletonData>(1), atlas, error, false};
    // Index 0 would name a real skin, so "none" has to be set explicitly before the skins are
    // read.
    r.data->defaultSkin = -1;
    LinkedMeshes linked{};
    // The order matters: slots name bones, constraints name both, skins name slots, linked meshes
    // need the whole set of skins, and animations refer to all of these and to events. The first
    // failure skips the rest.
    bool ok = Reader_Bones(&r, SkeletonJson_Get(root, "bones")) && Reader_Slots(&r, SkeletonJson_Get(root, "slots"))
              && Reader_Constraints(&r, root) && Reader_Skins(&r, SkeletonJson_Get(root, "skins"), &linked)
              && Reader_ResolveLinked(&r, &linked) && Reader_Events(&r, SkeletonJson_Get(root, "events"))
              && Reader_Animations(&r, SkeletonJson_Get(root, "animations"));
    if (ok)
        Reader_UpdateOrder(r.data);
    // Runs after failure too. Only the strings are freed here, since the meshes already belong to
    // their skins.
    for (int32_t i = 0; i < linked.count; i++) {
        MemoryManager::Free(linked.items[i].skin);
        MemoryManager::Free(linked.items[i].parent);
    }
    MemoryManager::Free(linked.items);
    // Releases the whole JSON tree, and with it the borrowed strings; the data keeps only copies.
    json_object_put(root);
    if (!ok) {
        // Gives a general message when a reader returned false without recording one.
        if (!r.failed)
            std::snprintf(error, 256, "Skeleton text is malformed");
        SkeletonData_Free(r.data);
        return nullptr;
    }
    return r.data;
}

// Also used on data whose read stopped halfway: each loop runs to a count that was raised as items
// were begun, so untouched entries are not visited. Null is accepted.
void SkeletonData_Free(SkeletonData* data)
{
    if (!data)
        return;
    for (int32_t i = 0; i < data->boneCount; i++)
        MemoryManager::Free(data->bones[i].name);
    for (int32_t i = 0; i < data->slotCount; i++) {
        MemoryManager::Free(data->slots[i].name);
        MemoryManager::Free(data->slots[i].bone);
        MemoryManager::Free(data->slots[i].attachment);
    }
    for (int32_t i = 0; i < data->skinCount; i++) {
        SkeletonSkinData& skin = data->skins[i];
        MemoryManager::Free(skin.name);
        // Linked meshes hold copies of their parent's arrays, so each attachment can be freed here
        // in turn without touching another.
        for (int32_t j = 0; j < skin.attachmentCount; j++)
            SkeletonAttachment_Free(skin.attachments[j].attachment);
        MemoryManager::Free(skin.attachments);
    }
    for (int32_t i = 0; i < data->eventCount; i++) {
        MemoryManager::Free(data->events[i].name);
        MemoryManager::Free(data->events[i].stringValue);
        MemoryManager::Free(data->events[i].audio);
    }
    for (int32_t i = 0; i < data->animationCount; i++) {
        SkeletonAnimationData& a = data->animations[i];
        MemoryManager::Free(a.name);
        // The animation's events pointer leads to one of these timelines, so it needs no free of
        // its own.
        for (int32_t j = 0; j < a.timelineCount; j++)
            SkeletonJson_FreeTimeline(&a.timelines[j]);
        MemoryManager::Free(a.timelines);
    }
    for (int32_t i = 0; i < data->constraintCount; i++) {
        MemoryManager::Free(data->constraints[i].name);
        MemoryManager::Free(data->constraints[i].bones);
    }
    MemoryManager::Free(data->constraints);
    MemoryManager::Free(data->updateOrder);
    MemoryManager::Free(data->bones);
    MemoryManager::Free(data->slots);
    MemoryManager::Free(data->skins);
    MemoryManager::Free(data->events);
    MemoryManager::Free(data->animations);
    MemoryManager::Free(data);
}

// Expands to a whole function body: a linear search by name that gives the first match, or -1 when
// there is none or when data or name is null. Entries whose field is still null are passed over.
// It uses the caller's parameters data and name directly.
#define SKELETON_FIND(array, count, field)                                      \
    for (int32_t i = 0; data && name && i < data->count; i++)                  \
        if (data->array[i].field && std::strcmp(data->array[i].field, name) == 0) \
            return i;                                                           \
    return -1

int32_t SkeletonData_FindAnimation(const SkeletonData* data, const char* name)
{
    SKELETON_FIND(animations, animationCount, name);
}

int32_t SkeletonData_FindSlot(const SkeletonData* data, const char* name)
{
    SKELETON_FIND(slots, slotCount, name);
}

int32_t SkeletonData_FindBone(const SkeletonData* data, const char* name)
{
    SKELETON_FIND(bones, boneCount, name);
}

int32_t SkeletonData_FindSkin(const SkeletonData* data, const char* name)
{
    SKELETON_FIND(skins, skinCount, name);
}

int32_t SkeletonData_FindEvent(const SkeletonData* data, const char* name)
{
    SKELETON_FIND(events, eventCount, name);
}

// Names are matched within one kind, so an ik and a path constraint may bear the same name.
// Constraint names are compared without a null test, which holds because a constraint with no name
// fails the read.
int32_t SkeletonData_FindConstraint(const SkeletonData* data, int32_t kind, const char* name)
{
    for (int32_t i = 0; data && name && i < data->constraintCount; i++)
        if (data->constraints[i].kind == kind && std::strcmp(data->constraints[i].name, name) == 0)
            return i;
    return -1;
}

// Null when there is no skin called "default"; otherwise the name belongs to the data and lasts as
// long as it does.
const char* SkeletonData_DefaultSkin(const SkeletonData* data)
{
    return data && data->defaultSkin >= 0 ? data->skins[data->defaultSkin].name : nullptr;
}

// Matches on slot and key together, as the same attachment name may occur under several slots. The
// skin keeps ownership of the result.
SkeletonAttachment* SkeletonSkin_Find(const SkeletonSkinData* skin, int32_t slot, const char* name)
{
    for (int32_t i = 0; skin && name && i < skin->attachmentCount; i++)
        if (skin->attachments[i].slot == slot && std::strcmp(skin->attachments[i].attachment->name, name) == 0)
            return skin->attachments[i].attachment;
    return nullptr;
}
