// Skeleton data and atlases as the skeleton runtime reads them from the JSON skeleton text and the atlas
// text: bones, slots, skins with their attachments, events, animations with their timelines, and the
// atlas pages with their regions.
#pragma once
#include <cstdint>

enum SkeletonAttachmentKind : int32_t {
    SKELETON_ATTACHMENT_REGION,
    SKELETON_ATTACHMENT_MESH,
    SKELETON_ATTACHMENT_BOUNDINGBOX,
    SKELETON_ATTACHMENT_CLIPPING,
    SKELETON_ATTACHMENT_PATH,   // posed for the path constraints that follow it; no geometry of its own
    SKELETON_ATTACHMENT_POINT,  // a position on its bone; no geometry, never hit-tested
};

struct SkeletonAtlasRegion;

// One attachment of a skin (or a custom one made at run time). Region fields apply to regions; the
// vertex fields to meshes, bounding boxes, clipping polygons and paths.
struct SkeletonAttachment {
    int32_t kind;
    char* name;
    char* path;                 // the atlas region's name
    float colour[4];
    const SkeletonAtlasRegion* region;  // null when the atlas lacks it
    // region
    float x, y, rotation, scaleX, scaleY, width, height;
    float offset[8];            // local corners, x and y each
    float uvs[8];
    // vertex attachments: bones is null for unweighted vertices (x, y per vertex); weighted vertices are
    // per vertex a bone count, then per bone an index with x, y, weight in vertices
    int32_t* bones;
    int32_t boneCount;
    float* vertices;
    int32_t vertexCount;        // floats in vertices
    int32_t worldVerticesLength; // floats of world vertices (2 per vertex)
    // meshes
    float* regionUVs;
    float* meshUVs;             // regionUVs mapped into the atlas region
    uint16_t* triangles;
    int32_t triangleCount;      // indices
    int32_t hull;
    // clipping
    int32_t endSlot;            // −1 none
    // paths: per curve the length of the path up to its end
    bool closed, constantSpeed;
    float* lengths;
    int32_t lengthCount;
};

// How much of its parent's transform a bone inherits.
enum SkeletonTransformMode : int32_t {
    SKELETON_TRANSFORM_NORMAL,
    SKELETON_TRANSFORM_ONLY_TRANSLATION,
    SKELETON_TRANSFORM_NO_ROTATION_OR_REFLECTION,
    SKELETON_TRANSFORM_NO_SCALE,
    SKELETON_TRANSFORM_NO_SCALE_OR_REFLECTION,
};

struct SkeletonBoneData {
    char* name;
    int32_t parent;  // −1 at the root
    float length, x, y, rotation, scaleX, scaleY, shearX, shearY;
    int32_t transformMode;
};

struct SkeletonSlotData {
    char* name;
    char* bone;
    int32_t boneIndex;
    char* attachment;  // setup attachment, null for none
    float colour[4];   // red, green, blue, alpha in 0 … 1
    float dark[4];
    bool hasDark;
    int32_t blend;     // 0 normal, 1 additive, 2 multiply, 3 screen
};

struct SkeletonSkinEntry {
    int32_t slot;
    SkeletonAttachment* attachment;  // owned by the skin
};

struct SkeletonSkinData {
    char* name;
    int32_t attachmentCount;
    SkeletonSkinEntry* attachments;
};

struct SkeletonEventData {
    char* name;
    int32_t intValue;
    float floatValue;
    char* stringValue;  // null when absent
    char* audio;
    float volume, balance;
};

enum SkeletonTimelineKind : int32_t {
    SKELETON_TIMELINE_ROTATE,
    SKELETON_TIMELINE_TRANSLATE,
    SKELETON_TIMELINE_SCALE,
    SKELETON_TIMELINE_SHEAR,
    SKELETON_TIMELINE_ATTACHMENT,
    SKELETON_TIMELINE_COLOUR,
    SKELETON_TIMELINE_TWO_COLOUR,
    SKELETON_TIMELINE_DEFORM,
    SKELETON_TIMELINE_DRAW_ORDER,
    SKELETON_TIMELINE_EVENT,
    SKELETON_TIMELINE_IK,             // mix, softness, bend direction, compress, stretch
    SKELETON_TIMELINE_TRANSFORM,      // rotate, translate, scale and shear mixes
    SKELETON_TIMELINE_PATH_POSITION,
    SKELETON_TIMELINE_PATH_SPACING,
    SKELETON_TIMELINE_PATH_MIX,       // rotate and translate mixes
};

enum SkeletonConstraintKind : int32_t {
    SKELETON_CONSTRAINT_IK,
    SKELETON_CONSTRAINT_TRANSFORM,
    SKELETON_CONSTRAINT_PATH,
};

enum SkeletonPathPositionMode : int32_t { SKELETON_POSITION_FIXED, SKELETON_POSITION_PERCENT };
enum SkeletonPathSpacingMode : int32_t { SKELETON_SPACING_LENGTH, SKELETON_SPACING_FIXED, SKELETON_SPACING_PERCENT };
enum SkeletonPathRotateMode : int32_t { SKELETON_ROTATE_TANGENT, SKELETON_ROTATE_CHAIN, SKELETON_ROTATE_CHAIN_SCALE };

// The values an animation keys on a constraint, by kind: ik mix and softness; transform rotate,
// translate, scale and shear mixes; path position, spacing, rotate and translate mixes.
constexpr int32_t SKELETON_CONSTRAINT_VALUES = 4;

struct SkeletonConstraintData {
    int32_t kind;
    char* name;
    int32_t order;
    int32_t boneCount;
    int32_t* bones;
    int32_t target;           // the target bone; for a path the slot showing the path
    float values[SKELETON_CONSTRAINT_VALUES];  // setup values
    // ik
    int32_t bendDirection;    // +1 or −1
    bool compress, stretch, uniform;
    // transform: offsets from the target
    float offsetRotation, offsetX, offsetY, offsetScaleX, offsetScaleY, offsetShearY;
    bool relative, local;
    // path (offsetRotation too)
    int32_t positionMode, spacingMode, rotateMode;
};

// A Bézier key reads its y-by-x table; one too steep for the table is solved at each apply.
enum SkeletonCurveKind : uint8_t {
    SKELETON_CURVE_LINEAR,
    SKELETON_CURVE_STEPPED,
    SKELETON_CURVE_BEZIER,
    SKELETON_CURVE_BEZIER_SOLVED,
};

// One timeline: per key a time then `values` floats in frames. The curve of key i leads to key i + 1.
struct SkeletonTimeline {
    int32_t kind;
    int32_t target;      // bone or slot index
    int32_t keyCount;
    int32_t values;      // floats per key after its time
    float* frames;       // keyCount × (1 + values)
    float* spanScales;   // per key, 1 ÷ the time to the next key (0 for the last key and empty spans)
    uint8_t* curves;     // kind per key
    float* bezier;       // cx1, cy1, cx2, cy2 per key
    float* bezierTables; // SKELETON_CURVE_TABLE per key once a key is a Bézier, else null
    char** names;        // attachment keys: the name or null
    int32_t** orders;    // draw-order keys: slot index per draw position, or null for the setup order
    const SkeletonAttachment* attachment;  // deform: the mesh
    float** deforms;     // deform keys: full vertex arrays
    int32_t* events;     // event keys: index into the event data
    int32_t* eventInts;
    float* eventFloats;
    char** eventStrings;
};

struct SkeletonAnimationData {
    char* name;
    float duration;  // the last key's time, in seconds
    int32_t timelineCount;
    SkeletonTimeline* timelines;
    const SkeletonTimeline* events;  // its timeline of event keys, null when it has none
};

struct SkeletonData {
    int32_t boneCount;
    SkeletonBoneData* bones;
    int32_t slotCount;
    SkeletonSlotData* slots;
    int32_t skinCount;
    SkeletonSkinData* skins;
    int32_t defaultSkin;  // the skin named "default", −1 without one
    int32_t eventCount;
    SkeletonEventData* events;
    int32_t animationCount;
    SkeletonAnimationData* animations;
    int32_t constraintCount;  // ik, transform and path constraints, in the order they apply
    SkeletonConstraintData* constraints;
    // What a world transform does, in order: a bone index poses that bone, −1 − c applies constraint c.
    // Bones come after their parents and after the constraints that move their parents; a bone a
    // constraint needs before then is posed early and again after it.
    int32_t updateCount;
    int32_t* updateOrder;
};

struct SkeletonAtlasPage {
    char* name;
    int32_t width;
    int32_t height;
    char* format;
    char* filter;
    char* repeat;
    int32_t texture;  // texture page id, −1 without one
};

struct SkeletonAtlasRegion {
    char* name;
    int32_t page;
    const SkeletonAtlasPage* atlasPage;  // that page of its atlas
    bool rotate;
    int32_t x, y, width, height;
    int32_t originalWidth, originalHeight;
    int32_t offsetX, offsetY;
    int32_t index;
    float u, v, u2, v2;
};

struct SkeletonAtlas {
    int32_t pageCount;
    SkeletonAtlasPage* pages;
    int32_t regionCount;
    SkeletonAtlasRegion* regions;
};

// Called for each page of an atlas text in text order, with the page and the directory joined with its
// name; it sets the page's texture (and may set its size).
typedef void (*SkeletonPageHook)(SkeletonAtlasPage* page, const char* path, void* context);

// Parses the JSON text (length bytes) against the atlas (null: no regions); null with the reason in
// error (256 bytes) when it is not a valid skeleton.
SkeletonData* SkeletonData_Read(const char* text, int64_t length, const SkeletonAtlas* atlas, char* error);
void SkeletonData_Free(SkeletonData* data);
int32_t SkeletonData_FindAnimation(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindSlot(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindBone(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindSkin(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindEvent(const SkeletonData* data, const char* name);
// A constraint of that kind and name, −1 without one.
int32_t SkeletonData_FindConstraint(const SkeletonData* data, int32_t kind, const char* name);
// The default skin's name, or null.
const char* SkeletonData_DefaultSkin(const SkeletonData* data);
// The skin's attachment of that name for the slot, or null.
SkeletonAttachment* SkeletonSkin_Find(const SkeletonSkinData* skin, int32_t slot, const char* name);

// Attachments made outside the reader (custom ones) share the reader's disposal.
SkeletonAttachment* SkeletonAttachment_New(int32_t kind, const char* name, const char* path);
// The region's local corners from its x, y, scales, rotation and size, and its UVs from its region.
void SkeletonAttachment_UpdateRegion(SkeletonAttachment* attachment);
void SkeletonAttachment_Free(SkeletonAttachment* attachment);

// The pages and regions of an atlas text; null when it names no page or a line is malformed. The hook
// (may be null) gives each page its texture, then region UVs follow the pages' sizes.
SkeletonAtlas* SkeletonAtlas_Read(const char* text, int64_t length, const char* directory, SkeletonPageHook hook,
    void* context);
void SkeletonAtlas_Free(SkeletonAtlas* atlas);
const SkeletonAtlasRegion* SkeletonAtlas_FindRegion(const SkeletonAtlas* atlas, const char* name);
