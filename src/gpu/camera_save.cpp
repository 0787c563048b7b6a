// The saved-game camera block: every camera with its matrices, rectangle, following rules and script indices.
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "data/buffer.h"
#include "gpu/camera.h"

// Writes the camera list to a buffer as a flat run of 32-bit items and reads it back in the same
// order. The block has no tags, so CameraManager_Write and CameraSave_ReadRecord must change
// together. Reading fills a separate list, and then swaps it in through the manager's own destroy
// and add calls. The check runs the same parse and frees the result.
static void CameraSave_Int(IBuffer* buffer, int32_t v)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_REAL;
    value.real = double(v);
    buffer->Write(BUFFER_S32, &value);
}

static void CameraSave_Float(IBuffer* buffer, float v)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_REAL;
    value.real = double(v);
    buffer->Write(BUFFER_F32, &value);
}

// Methods are not saved: they come back as no script.
static int32_t CameraSave_ScriptIndex(const RValue* script)
{
    if (RValue_Kind(script) == VALUE_OBJECT)
        return -1;
    return ZyGetInt32(script, 0);
}

// Writer and reader both go through this table, so its order is the order of the matrices in the
// block; i must be 0 to 5.
static Matrix* CameraSave_Matrices(CCamera* camera, int32_t i)
{
    Matrix* matrices[6] = {&camera->projection, &camera->view, &camera->viewProjection, &camera->invProjection,
        &camera->invView, &camera->invViewProjection};
    return matrices[i];
}

void CameraManager_Write(IBuffer* buffer)
{
    const CCameraManager& m = g_CameraManager;
    // The count is the list's capacity, not the number of cameras. With capacity 4 and cameras at
    // 0 and 2 the block is 4, 1, record, 0, 1, record, 0.
    CameraSave_Int(buffer, m.capacity);
    for (int32_t i = 0; i < m.capacity; i++) {
        CCamera* camera = m.list[i];
        CameraSave_Int(buffer, camera ? 1 : 0);
        if (!camera)
            continue;
        CameraSave_Int(buffer, camera->id);
        for (int32_t k = 0; k < 6; k++)
            for (float e : CameraSave_Matrices(camera, k)->m)
                CameraSave_Float(buffer, e);
        // Speed comes before border here, and the reader's pointer table has to keep the same
        // order.
        const float fields[9] = {camera->viewX, camera->viewY, camera->viewWidth, camera->viewHeight, camera->speedX,
            camera->speedY, camera->borderX, camera->borderY, camera->angle};
        for (float f : fields)
            CameraSave_Float(buffer, f);
        CameraSave_Int(buffer, camera->target);
        CameraSave_Int(buffer, CameraSave_ScriptIndex(&camera->beginScript));
        CameraSave_Int(buffer, CameraSave_ScriptIndex(&camera->endScript));
        CameraSave_Int(buffer, CameraSave_ScriptIndex(&camera->updateScript));
        CameraSave_Int(buffer, camera->axisAligned ? 1 : 0);
        CameraSave_Int(buffer, camera->dirty ? 1 : 0);
    }
}

// One typed item; false when the buffer has nothing left to give.
static bool CameraSave_Read(IBuffer* buffer, int32_t type, RValue* out)
{
    return buffer->Read(type, out) == BUFFER_OK;
}

static bool CameraSave_ReadInt(IBuffer* buffer, int32_t* v)
{
    RValue value;
    if (!CameraSave_Read(buffer, BUFFER_S32, &value))
        return false;
    *v = ZyGetInt32(&value, 0);
    return true;
}

static bool CameraSave_ReadFloat(IBuffer* buffer, float* v)
{
    RValue value;
    if (!CameraSave_Read(buffer, BUFFER_F32, &value))
        return false;
    *v = ZyGetFloat(&value, 0);
    return true;
}

static bool CameraSave_ReadScript(IBuffer* buffer, RValue* script)
{
    int32_t index;
    if (!CameraSave_ReadInt(buffer, &index))
        return false;
    // The slot is overwritten directly, so its old value is released first. The index comes back
    // as a real number, and a saved -1 is what Camera_RunScript takes as no script.
    RValue_Release(script);
    script->kind = VALUE_REAL;
    script->real = double(index);
    return true;
}

// Stops at the first item that can't be read and leaves the camera partly filled; the caller then
// releases and frees it.
static bool CameraSave_ReadRecord(IBuffer* buffer, CCamera* camera)
{
    if (!CameraSave_ReadInt(buffer, &camera->id))
        return false;
    for (int32_t k = 0; k < 6; k++)
        for (float& e : CameraSave_Matrices(camera, k)->m)
            if (!CameraSave_ReadFloat(buffer, &e))
                return false;
    float* fields[9] = {&camera->viewX, &camera->viewY, &camera->viewWidth, &camera->viewHeight, &camera->speedX,
        &camera->speedY, &camera->borderX, &camera->borderY, &camera->angle};
    for (float* f : fields)
        if (!CameraSave_ReadFloat(buffer, f))
            return false;
    int32_t axisAligned, dirty;
    // The && chain runs left to right, which fixes the reading order. The two flags are set only
    // after every read has succeeded.
    return CameraSave_ReadInt(buffer, &camera->target) && CameraSave_ReadScript(buffer, &camera->beginScript)
           && CameraSave_ReadScript(buffer, &camera->endScript) && CameraSave_ReadScript(buffer, &camera->updateScript)
           && CameraSave_ReadInt(buffer, &axisAligned) && CameraSave_ReadInt(buffer, &dirty)
           && (camera->axisAligned = axisAligned > 0, camera->dirty = dirty > 0, true);
}

// Frees the cameras as well as the array, so it is only for a list whose cameras the manager has
// not taken over.
static void CameraSave_FreeList(CCamera** list, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        if (list[i]) {
            Camera_Release(list[i]);
            MemoryManager::Free(list[i]);
        }
    }
    MemoryManager::Free(list);
}

// The whole block is read into a list of its own first, so a damaged save leaves the cameras as they were.
// checkOnly frees the list read and changes nothing.
static bool CameraManager_ReadBlock(IBuffer* buffer, bool checkOnly)
{
    int32_t count;
    if (!CameraSave_ReadInt(buffer, &count) || count < 0)
        return false;
    // Every entry takes at least its 4-byte present word.
    int64_t left = int64_t(buffer->m_size) - buffer->m_position;
    // Tested before the allocation, so a damaged count can't ask for a huge list: a count of 1000
    // needs 4000 bytes and is refused when 100 are left. The 64-bit product can't overflow.
    if (int64_t(count) * 4 > left)
        return false;
    // Entries not yet read must be null, because CameraSave_FreeList walks the full count after an
    // early failure. A count of 0 still asks for one entry.
    auto* list = static_cast<CCamera**>(
        MemoryManager::Alloc(sizeof(CCamera*) * size_t(count > 0 ? count : 1), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++) {
        int32_t present;
        RValue value;
        if (!CameraSave_Read(buffer, BUFFER_S32, &value)) {
            CameraSave_FreeList(list, count);
            return false;
        }
        present = ZyGetBool(&value, 0);
        if (!present)
            continue;
        auto* camera = static_cast<CCamera*>(MemoryManager::Alloc(sizeof(CCamera), __FILE__, __LINE__, true));
        Camera_Init(camera);
        // The id becomes an index into the list below, so it has to lie in 0 to count - 1. This
        // camera is not in the list yet and is freed on its own.
        if (!CameraSave_ReadRecord(buffer, camera) || camera->id < 0 || camera->id >= count) {
            Camera_Release(camera);
            MemoryManager::Free(camera);
            CameraSave_FreeList(list, count);
            return false;
        }
        // A later entry with the same id replaces the earlier one, as entering it would.
        if (list[camera->id]) {
            Camera_Release(list[camera->id]);
            MemoryManager::Free(list[camera->id]);
        }
        list[camera->id] = camera;
    }
    if (checkOnly) {
        CameraSave_FreeList(list, count);
        return true;
    }
    CCameraManager& m = g_CameraManager;
    // Destroying through the manager also clears the active camera, the fixed slots and the cache
    // where they refer to a freed camera. The capacity stays as it was.
    for (int32_t i = 0; i < m.capacity; i++)
        if (m.list[i])
            CameraManager_DestroyCamera(m.list[i]->id);
    // Adding grows the manager's list where needed: with capacity 4, a single camera of id 9 is
    // past the doubled size of 8, so the list grows to 9 + 16 = 25.
    for (int32_t i = 0; i < count; i++)
        if (list[i])
            CameraManager_AddCamera(list[i], list[i]->id);
    // Only the array goes; its cameras now belong to the manager.
    MemoryManager::Free(list);
    return true;
}

bool CameraManager_Read(IBuffer* buffer)
{
    return CameraManager_ReadBlock(buffer, false);
}

bool CameraManager_Check(IBuffer* buffer)
{
    return CameraManager_ReadBlock(buffer, true);
}
