// The surface table, surface targets and the surface stack.
#include "gpu/graphics.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "gpu/batch.h"
#include "gpu/camera.h"
#include "gpu/gl_api.h"
#include "gpu/texture_page.h"
#include "gpu/image.h"
#include "gpu/render_target.h"
#include "script/runtime_error.h"

// Static storage starts zeroed, so the buckets are empty, the stack depth is 0 and the first id
// handed out is 0. The fields that must not start at zero are set by the object below.
SurfaceState g_Surfaces;

static struct SurfaceStart {
    SurfaceStart()
    {
        // Zero is a valid surface id, so a zeroed slot would read as surface 0 being the target.
        for (int32_t& target : g_Surfaces.targets)
            target = -1;
        g_Surfaces.depthBuffers = true;
    }
} s_SurfaceStart;

// The bucket is the id's low seven bits, so 130 lands in bucket 2 together with ids 2 and 258. A
// search for -1 walks bucket 127, matches no key there and gives null.
static SurfaceNode* Surface_FindNode(int32_t id)
{
    for (SurfaceNode* node = g_Surfaces.heads[id & (SURFACE_BUCKETS - 1)]; node; node = node->next)
        if (node->key == id)
            return node;
    return nullptr;
}

CSurface* Surface_Get(int32_t id)
{
    SurfaceNode* node = Surface_FindNode(id);
    return node ? node->record : nullptr;
}

bool Surface_Exists(int32_t id)
{
    return Surface_Get(id) != nullptr;
}

// Takes the node out of its bucket and frees it with its record, so pointers to either are dead
// afterwards. The texture page is not freed here; callers that own one free it first.
static void Surface_Unlink(SurfaceNode* node)
{
    int32_t bucket = node->key & (SURFACE_BUCKETS - 1);
    // A node without a neighbour on one side is the end of the list there, so the bucket's head or
    // tail moves instead.
    if (node->previous)
        node->previous->next = node->next;
    else
        g_Surfaces.heads[bucket] = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        g_Surfaces.tails[bucket] = node->previous;
    MemoryManager::Free(node->record);
    MemoryManager::Free(node);
    g_Surfaces.count--;
}

// Appends an empty record at the tail of its bucket. Only the non-zero fields are filled in; the
// size and the node's next pointer rely on the block coming back cleared.
static CSurface* Surface_NewRecord(int32_t id)
{
    auto* record = static_cast<CSurface*>(MemoryManager::Alloc(sizeof(CSurface), __FILE__, __LINE__, true));
    record->id = id;
    // Page 0 would be a valid index, so a record without a texture must hold -1.
    record->texturePage = -1;
    auto* node = static_cast<SurfaceNode*>(MemoryManager::Alloc(sizeof(SurfaceNode), __FILE__, __LINE__, true));
    node->key = id;
    node->record = record;
    int32_t bucket = id & (SURFACE_BUCKETS - 1);
    node->previous = g_Surfaces.tails[bucket];
    if (node->previous)
        node->previous->next = node;
    else
        g_Surfaces.heads[bucket] = node;
    g_Surfaces.tails[bucket] = node;
    g_Surfaces.count++;
    return record;
}

static void Surface_SetAppSize(int32_t width, int32_t height)
{
    g_AppSurfaceState.width = width;
    g_AppSurfaceState.height = height;
}

// Shared by both create calls: finds or makes the record, then gives it a new texture page. A page
// the record already holds is overwritten, not freed, so Surface_Resize releases the old one
// before coming here.
static int32_t Surface_Make(int32_t width, int32_t height, int32_t id, bool extra, int32_t formatKind)
{
    CSurface* record;
    if (id < 0) {
        id = g_Surfaces.nextId;
        // Skips ids that are still in the table, moving nextId along with the search.
        while (Surface_Get(id))
            g_Surfaces.nextId = ++id;
        record = Surface_NewRecord(id);
        // The counter moves on before the texture is tried, so a failed creation still uses up its
        // id: with nextId at 5, a failure means the next surface is 6.
        g_Surfaces.nextId = id + 1;
    } else {
        record = Surface_Get(id);
        if (!record)
            return -1;
    }
    int32_t page = Texture_Create(width, height, true, extra, formatKind);
    if (page >= 0) {
        record->texturePage = page;
        record->width = width;
        record->height = height;
        // The application surface's size is also kept in g_AppSurfaceState, which the width and
        // height getters read, so both copies have to change together.
        if (id == g_ApplicationSurface)
            Surface_SetAppSize(width, height);
        return id;
    }
    if (id == g_ApplicationSurface)
        Surface_SetAppSize(1, 1);
    // Without a texture the record goes too, even one that existed before the call, and the id
    // stops being valid.
    Surface_Unlink(Surface_FindNode(id));
    return -1;
}

int32_t Surface_Create(int32_t width, int32_t height, int32_t id)
{
    return Surface_Make(width, height, id, false, 4);
}

int32_t Surface_CreateExt(int32_t width, int32_t height, int32_t id, int32_t formatKind)
{
    return Surface_Make(width, height, id, true, formatKind);
}

int32_t Surface_GetWidth(int32_t id)
{
    // The application surface answers from the separately kept size, without a table lookup.
    // g_ApplicationSurface is -1 when there is none, so the id >= 0 test keeps a query for -1 from
    // returning that size.
    if (id == g_ApplicationSurface && id >= 0)
        return g_AppSurfaceState.width;
    CSurface* surface = Surface_Get(id);
    return surface ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (id == g_ApplicationSurface && id >= 0)
        return g_AppSurfaceState.height;
    CSurface* surface = Surface_Get(id);
    return surface ? surface->height : -1;
}

int32_t Surface_GetTexture(int32_t id)
{
    CSurface* surface = Surface_Get(id);
    return surface ? surface->texturePage : -1;
}

int32_t Surface_GetTarget()
{
    return g_Surfaces.targets[0];
}

int32_t Surface_GetTargetExt(int32_t slot)
{
    return slot >= 0 && slot < SURFACE_SLOTS ? g_Surfaces.targets[slot] : -1;
}

// Looks at the slots as they are now; Surface_IsInUse adds the ones saved on the stack.
static bool Surface_IsCurrentTarget(int32_t id)
{
    for (int32_t target : g_Surfaces.targets)
        if (target == id)
            return true;
    return false;
}

bool Surface_IsInUse(int32_t id)
{
    if (Surface_IsCurrentTarget(id))
        return true;
    // A surface covered by a later target is still needed when that one is reset. After setting A
    // and then B, A is no longer in the slots but sits in stack[1].savedTargets.
    for (int32_t d = 0; d < g_Surfaces.depth; d++)
        for (int32_t target : g_Surfaces.stack[d].savedTargets)
            if (target == id)
                return true;
    return false;
}

// Fills the entry at the current depth with what the push replaces.
static void Surface_SaveEntry(SurfaceStackEntry* entry)
{
    std::memcpy(entry->viewport, g_Graphics.userViewport, sizeof entry->viewport);
    // Newer game data keeps its view in the active camera, older data in g_Transform. hasMatrices
    // records which source was used, so the reset knows whether the matrices hold anything.
    CCamera* camera = GameData_NewFormat ? CameraManager_GetActiveCamera() : nullptr;
    entry->hasMatrices = camera != nullptr;
    if (camera) {
        entry->viewArea[0] = camera->viewX, entry->viewArea[1] = camera->viewY;
        entry->viewArea[2] = camera->viewWidth, entry->viewArea[3] = camera->viewHeight;
        entry->viewArea[4] = camera->angle;
        entry->view = camera->view;
        entry->projection = camera->projection;
    } else {
        std::memcpy(entry->viewArea, g_Transform.viewArea, sizeof entry->viewArea);
    }
    entry->directProjection = g_Transform.directProjection;
    // All four slots are saved, so one reset also undoes changes made to slots 1 to 3 after this
    // push.
    std::memcpy(entry->savedTargets, g_Surfaces.targets, sizeof entry->savedTargets);
}

// Slot 0 pushes a stack entry and moves viewport and view to the surface; the higher slots only
// attach a texture and push nothing. Each push is paired with one Surface_ResetTarget.
bool Surface_SetTarget(int32_t slot, int32_t id)
{
    SurfaceState& s = g_Surfaces;
    if (slot < 0 || slot >= SURFACE_SLOTS)
        return false;
    if (id != s.targets[slot]) {
        if (!g_Graphics.ready)
            return false;
        // Batched drawing belongs to the target still in place, so it has to go out before the
        // switch.
        Graphics_Flush();
    }
    CSurface* surface = Surface_Get(id);
    if (!surface) {
        RaiseErrorText("Trying to set a surface target that does not exist.");
        return false;
    }
    GLTexture* texture = Texture_GetGLTexture(surface->texturePage);
    if (!texture)
        return false;
    if (s.depth >= SURFACE_STACK_SIZE) {
        RaiseErrorText(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    // The higher slots have no entry of their own; they return to their former values when the
    // enclosing slot 0 entry is popped.
    if (slot > 0) {
        if (id == s.targets[slot])
            return true;
        s.targets[slot] = id;
        return RenderTarget_SetTexture(slot, texture);
    }
    SurfaceStackEntry* entry = &s.stack[s.depth];
    Surface_SaveEntry(entry);
    s.depth++;
    // Setting the current surface again still counts as a level, so the script's matching reset
    // has an entry to take. Nothing else is switched, and the reset recognises this by finding the
    // saved targets equal to the current ones.
    if (id == s.targets[0])
        return true;
    // A refused target keeps its entry: the script's surface_reset_target takes it off again.
    if (!RenderTarget_Push()) {
        RaiseErrorText(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!RenderTarget_SetTexture(0, texture))
        return false;
    // Viewport and view area both take the surface's size, so one drawing unit is one pixel with
    // (0, 0) at the corner.
    Graphics_SetViewport(0, 0, surface->width, surface->height);
    if (GameData_NewFormat)
        Camera_ApplyDefaultViewArea(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
    else
        Graphics_SetViewArea(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
    // Recorded only once the render target has accepted the texture; the refusals above leave the
    // slot as it was.
    s.targets[0] = id;
    Graphics_MarkVisibleRectDirty();
    return true;
}

// Pops one entry. The render target is popped first and the saved state is put back afterwards,
// because that state describes the outer target.
bool Surface_ResetTarget()
{
    SurfaceState& s = g_Surfaces;
    if (s.depth == 0) {
        RaiseErrorText("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    SurfaceStackEntry* entry = &s.stack[s.depth - 1];
    // Compares all four slots. Equal slots mean there is no render target to pop and no viewport
    // or view to restore.
    bool unchanged = std::memcmp(entry->savedTargets, s.targets, sizeof s.targets) == 0;
    if (!unchanged) {
        if (!g_Graphics.ready)
            return false;
        Graphics_Flush();
        if (!RenderTarget_Pop())
            return false;
    }
    // The depth drops only after the render target pop has worked, so a failure above keeps the
    // entry for another try. The entry stays readable below, since it lies in a fixed array and is
    // overwritten only by a later push.
    s.depth--;
    std::memcpy(s.targets, entry->savedTargets, sizeof s.targets);
    g_Transform.directProjection = entry->directProjection;
    // Back at the outermost level during GUI drawing, Room_BeginGUI sets up the view, and the
    // saved viewport and view area are not used.
    if (s.depth == 0 && g_DrawingGUI) {
        Room_BeginGUI();
        if (!unchanged)
            Graphics_MarkVisibleRectDirty();
        return true;
    }
    if (unchanged)
        return true;
    Graphics_SetViewport(entry->viewport[0], entry->viewport[1], entry->viewport[2], entry->viewport[3]);
    const float* area = entry->viewArea;
    if (GameData_NewFormat) {
        CCamera* camera = CameraManager_GetActiveCamera();
        Camera_SetViewArea(camera, area[0], area[1], area[2], area[3], area[4]);
        // An entry pushed without an active camera holds no matrices: the area alone is restored.
        if (camera && entry->hasMatrices) {
            // The saved matrices go in after the view area, and Camera_Apply comes last so that it
            // works with all of them.
            Camera_SetViewMat(camera, &entry->view);
            Camera_SetProjMat(camera, &entry->projection);
            Camera_Apply(camera);
        }
    } else {
        Graphics_SetViewArea(area[0], area[1], area[2], area[3], area[4]);
    }
    Graphics_MarkVisibleRectDirty();
    return true;
}

// Pops one level when the id is in a current slot. An id found only in saved entries causes no
// pop.
static void Surface_LeaveTargets(int32_t id)
{
    if (Surface_IsCurrentTarget(id))
        Surface_ResetTarget();
}

bool Surface_ReleaseTexture(int32_t id)
{
    Graphics_Flush();
    CSurface* surface = Surface_Get(id);
    if (!surface)
        return false;
    // The surface must stop being the target before its page is freed. The record stays in the
    // table, so the pointer is still good afterwards.
    Surface_LeaveTargets(id);
    Texture_Free(surface->texturePage);
    // The emptied record keeps its id, which lets Surface_Create give the same id a new texture.
    surface->texturePage = -1;
    surface->width = surface->height = 0;
    if (id == g_ApplicationSurface)
        Surface_SetAppSize(1, 1);
    return true;
}

// The texture goes but the record keeps its page index, for a caller that makes the page again.
CSurface* Surface_DropTexture(int32_t id)
{
    CSurface* surface = Surface_Get(id);
    if (!surface)
        return nullptr;
    Surface_LeaveTargets(id);
    Texture_Free(surface->texturePage);
    return surface;
}

void Surface_Free(int32_t id, bool force)
{
    // The application surface goes only when force is set; other callers are ignored without an
    // error.
    if (id == g_ApplicationSurface && id >= 0 && !force)
        return;
    Graphics_Flush();
    SurfaceNode* node = Surface_FindNode(id);
    if (!node)
        return;
    if (node->record) {
        Surface_LeaveTargets(id);
        Texture_Free(node->record->texturePage);
    }
    // Leaving the target runs view and GUI code, so the node is looked up afresh instead of
    // trusting the earlier pointer.
    node = Surface_FindNode(id);
    if (node)
        Surface_Unlink(node);
}

void Surface_FreeAll()
{
    SurfaceState& s = g_Surfaces;
    // The first pass frees textures while the nodes stay linked, so surfaces can still be looked
    // up as targets are left. The second pass then removes the nodes.
    for (int32_t b = 0; b < SURFACE_BUCKETS; b++) {
        for (SurfaceNode* node = s.heads[b]; node; node = node->next) {
            if (!node->record)
                continue;
            Surface_LeaveTargets(node->key);
            Texture_Free(node->record->texturePage);
        }
    }
    for (int32_t b = 0; b < SURFACE_BUCKETS; b++) {
        // Each unlink moves the bucket's head on, so the loop ends when the bucket is empty.
        while (s.heads[b])
            Surface_Unlink(s.heads[b]);
    }
    // nextId is left alone, so surfaces made afterwards carry on with new ids.
    g_ApplicationSurface = -1;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    // Entries on the stack would restore a view that fits the old size, so even a surface that is
    // merely saved there is refused.
    if (Surface_IsInUse(id)) {
        RaiseErrorText("Surface in use via surface_set_target(). It can not be resized until it has been removed "
                       "from the surface stack.");
        return false;
    }
    if (!Surface_ReleaseTexture(id))
        return false;
    // The id survives a successful resize. If the new texture cannot be made, Surface_Make removes
    // the record and the surface no longer exists.
    return Surface_Create(width, height, id) == id;
}

void Surface_Draw(int32_t id, float x, float y)
{
    if (CSurface* surface = Surface_Get(id))
        Texture_Draw(surface->texturePage, x, y);
}

void Surface_DrawExt(int32_t id, uint32_t colour, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    // The angle arrives in degrees and is passed on in radians.
    if (CSurface* surface = Surface_Get(id))
        Texture_DrawExt(surface->texturePage, colour, 0.0f, 0.0f, x, y, xScale, yScale, angle * DEG_TO_RAD, alpha);
}

void Surface_DrawStretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha)
{
    CSurface* surface = Surface_Get(id);
    // A surface whose texture was released has size 0, which would divide by zero in the scales
    // below.
    if (!surface || w <= 0.0f || h <= 0.0f || surface->width <= 0 || surface->height <= 0)
        return;
    // The target size becomes a scale: a 64-pixel-wide surface drawn at w = 160 gets 2.5.
    Texture_DrawExt(surface->texturePage, colour, 0.0f, 0.0f, x, y, w / float(surface->width),
        h / float(surface->height), 0.0f, alpha);
}

bool Surface_DrawPart(int32_t id, uint32_t colour, float left, float top, float w, float h, float x, float y,
    float xScale, float yScale, float alpha)
{
    CSurface* surface = Surface_Get(id);
    // Unlike the other draw calls, which do nothing for a missing surface, this one raises an
    // error.
    if (!surface) {
        RaiseErrorText("Trying to use non-existing surface.");
        return false;
    }
    Texture_DrawPart(surface->texturePage, colour, left, top, w, h, x, y, xScale, yScale, 0.0f, alpha);
    return true;
}

void Surface_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float w, float h, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    if (CSurface* surface = Surface_Get(id))
        Texture_DrawGeneral(surface->texturePage, c1, c2, c3, c4, left, top, w, h, x, y, xScale, yScale,
            angle * DEG_TO_RAD, alpha);
}

void Surface_DrawTiled(int32_t id, bool tileH, bool tileV, uint32_t colour, float x, float y, float xScale,
    float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha)
{
    if (CSurface* surface = Surface_Get(id))
        Texture_DrawTiled(surface->texturePage, tileH, tileV, colour, 0.0f, 0.0f, x, y, xScale, yScale, areaLeft,
            areaTop, areaWidth, areaHeight, alpha);
}

// Texels of a render-target texture; its first GL row is the surface's top row.
static void Surface_ReadTexels(GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out)
{
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(texture->framebuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // Binds the framebuffer that the render target code holds as current; a negative value stands
    // for framebuffer 0, the window's.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_RenderTargets.currentFramebuffer < 0 ? 0 : g_RenderTargets.currentFramebuffer));
}

// The region's RGBA pixels, top row first, in a new block of w × h × 4 bytes; pixels outside the surface
// are 0, and reported on the console when asked. Null for sides ≤ 0 or above the largest texture size.
static uint8_t* Surface_ReadRegion(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, bool reportOutside)
{
    if (!g_Graphics.ready)
        return nullptr;
    // Script sizes: no block for an empty or impossible region.
    int32_t limit = GLTexture_GetMaxSize();
    // A limit of 0 or less turns the upper bound off.
    if (w <= 0 || h <= 0 || (limit > 0 && (w > limit || h > limit)))
        return nullptr;
    // Drawing still in the batch has to reach the surface before it is read.
    Graphics_Flush();
    CSurface* surface = Surface_Get(id);
    GLTexture* texture = surface ? Texture_GetGLTexture(surface->texturePage) : nullptr;
    if (!texture)
        return nullptr;
    // A texture with no GL object yet is uploaded first, which is what can give it a framebuffer
    // to read from.
    if (texture->glName == -1)
        GLTexture_Upload(texture, true, -1);
    if (texture->framebuffer <= 0)
        return nullptr;
    // Multiplied as size_t, because 32768 × 16384 × 4 is already beyond a 32-bit signed integer.
    size_t bytes = size_t(w) * size_t(h) * 4;
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    // Computed in 64 bits, so a large x plus w cannot wrap and pass the bounds test.
    int64_t right = int64_t(x) + w, bottom = int64_t(y) + h;
    if (x < 0 || y < 0 || right > texture->width || bottom > texture->height) {
        if (reportOutside)
            g_pLogConsole->Output(
                "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, w, h);
        int32_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
        // Clips the region to the texture. With a width of 100, x = -10 and w = 30, right is 20,
        // x0 is 0 and cw is 20.
        int32_t cw = int32_t((right < texture->width ? right : texture->width) - x0);
        int32_t ch = int32_t((bottom < texture->height ? bottom : texture->height) - y0);
        // A region wholly outside gives a side below 1; nothing is read and the cleared block is
        // returned.
        if (cw >= 1 && ch >= 1) {
            auto* part = static_cast<uint8_t*>(
                MemoryManager::Alloc(size_t(cw) * size_t(ch) * 4, __FILE__, __LINE__, false));
            Surface_ReadTexels(texture, x0, y0, cw, ch, part);
            // Each clipped row is shifted to its place in the full region: with x = -10 the pixels
            // start at column 10 of out, leaving columns 0 to 9 at zero.
            for (int32_t row = 0; row < ch; row++)
                std::memcpy(out + (size_t(y0 - y + row) * size_t(w) + size_t(x0 - x)) * 4,
                    part + size_t(row) * size_t(cw) * 4, size_t(cw) * 4);
            MemoryManager::Free(part);
        }
        return out;
    }
    Surface_ReadTexels(texture, x, y, w, h, out);
    return out;
}

TBitmap* Surface_CopyRegionToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
{
    uint8_t* pixels = Surface_ReadRegion(id, x, y, w, h, true);
    if (!pixels)
        return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetPixelFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    int32_t pitch = 0;
    // Tries the first line before copying, so a bitmap without usable memory is deleted along with
    // the pixels and null is returned.
    if (!bitmap->GetScanLine(0, nullptr, &pitch)) {
        TBitmap::Delete(bitmap);
        MemoryManager::Free(pixels);
        return nullptr;
    }
    for (int32_t row = 0; row < h; row++) {
        uint8_t* line = nullptr;
        bitmap->GetScanLine(row, &line, nullptr);
        // Copied line by line, since the bitmap decides where each of its lines lies. The bytes
        // keep their RGBA order.
        std::memcpy(line, pixels + size_t(row) * size_t(w) * 4, size_t(w) * 4);
    }
    bitmap->ReleaseScanLine();
    MemoryManager::Free(pixels);
    return bitmap;
}

uint8_t* Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return Surface_ReadRegion(id, x, y, w, h, false);
}

bool Surface_CopyPart(int32_t destination, float x, float y, int32_t source, float sourceX, float sourceY,
    float w, float h)
{
    CSurface* from = Surface_Get(source);
    // Setting the target pushes an entry even when the destination is already current, so the
    // reset at the end always has one to pop.
    if (!from || !Surface_Exists(destination) || !Surface_SetTarget(0, destination))
        return false;
    // The copy replaces the destination's pixels, alpha included: no depth test, no blending.
    GPUState_Push();
    GPUState_SetRenderState(RS_ZENABLE, 0);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    // Positions and sizes are cut to whole pixels towards zero: 3.9 becomes 3 and -0.5 becomes 0.
    GLTexture_CopyRegion(Texture_GetGLTexture(Surface_Get(destination)->texturePage), int32_t(x), int32_t(y),
        Texture_GetGLTexture(from->texturePage), int32_t(sourceX), int32_t(sourceY), int32_t(w), int32_t(h));
    GPUState_Pop();
    Surface_ResetTarget();
    return true;
}
