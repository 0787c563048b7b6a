// The camera manager's list of cameras by id, its fixed slots and the room's camera life cycle.
#include "gpu/camera.h"

#include <cstring>

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "room_record/room.h"

CCameraManager g_CameraManager{nullptr, nullptr, nullptr, {}, 0, 0, -1};
int32_t g_DefaultCameraId = -1;

// The list starts empty and grows at the first camera, so a camera made before start-up (or after a
// shutdown) is safe, and nothing is allocated before the memory manager runs.
void CameraManager_Init()
{
    CCameraManager& m = g_CameraManager;
    if (m.list)
        CameraManager_Clear();
    m.active = nullptr;
    m.host = nullptr;
    MemoryManager::Free(m.list);
    m.list = nullptr;
    std::memset(m.fixed, 0, sizeof m.fixed);
    m.capacity = 0;
    m.firstSearch = 0;
    m.cache = -1;
}

static void CameraManager_FreeCamera(CCamera* camera)
{
    Camera_Release(camera);
    MemoryManager::Free(camera);
}

void CameraManager_Clear()
{
    CCameraManager& m = g_CameraManager;
    for (int32_t i = 0; i < m.capacity; i++) {
        if (m.list[i]) {
            CameraManager_FreeCamera(m.list[i]);
            m.list[i] = nullptr;
        }
    }
    std::memset(m.fixed, 0, sizeof m.fixed);
    m.active = nullptr;
    if (m.host)
        delete m.host;
    m.host = nullptr;
    m.cache = -1;
    // No loaded camera is left to keep below the search: the next load's default camera takes id 0.
    m.firstSearch = 0;
    // The default camera went with the rest: its id would name the next camera made.
    g_DefaultCameraId = -1;
}

void CameraManager_Shutdown()
{
    CameraManager_Clear();
    MemoryManager::Free(g_CameraManager.list);
    g_CameraManager.list = nullptr;
    g_CameraManager.capacity = 0;
}

static bool CameraManager_Grow(int32_t capacity)
{
    CCameraManager& m = g_CameraManager;
    auto* list = static_cast<CCamera**>(
        MemoryManager::ReAlloc(m.list, sizeof(CCamera*) * size_t(capacity), __FILE__, __LINE__, false));
    if (!list)
        return false;
    std::memset(list + m.capacity, 0, sizeof(CCamera*) * size_t(capacity - m.capacity));
    m.list = list;
    m.capacity = capacity;
    return true;
}

static CCamera* CameraManager_NewRecord()
{
    auto* camera = static_cast<CCamera*>(MemoryManager::Alloc(sizeof(CCamera), __FILE__, __LINE__, true));
    Camera_Init(camera);
    return camera;
}

// Enters the camera under the first free id from the first search index, growing the list when full.
static void CameraManager_Enter(CCamera* camera)
{
    CCameraManager& m = g_CameraManager;
    for (int32_t i = m.firstSearch; i < m.capacity; i++) {
        if (!m.list[i]) {
            m.list[i] = camera;
            Camera_SetId(camera, m.cache = i);
            return;
        }
    }
    int32_t index = m.capacity;
    // After a shutdown the list is empty and grows again from one entry.
    CameraManager_Grow(m.capacity > 0 ? m.capacity * 2 : 1);
    m.list[index] = camera;
    Camera_SetId(camera, m.cache = index);
}

CCamera* CameraManager_CreateCamera()
{
    CCamera* camera = CameraManager_NewRecord();
    CameraManager_Enter(camera);
    return camera;
}

void CameraManager_AddCamera(CCamera* camera, int32_t id)
{
    CCameraManager& m = g_CameraManager;
    if (id == -1) {
        CameraManager_Enter(camera);
        return;
    }
    if (id >= m.capacity)
        CameraManager_Grow(id < m.capacity * 2 ? m.capacity * 2 : id + 16);
    if (id < 0 || id >= m.capacity)
        return;
    if (m.list[id])
        CameraManager_DestroyCamera(id);
    Camera_SetId(camera, id);
    m.list[id] = camera;
}

int32_t CameraManager_FindIndex(int32_t id)
{
    CCameraManager& m = g_CameraManager;
    if (id == -1)
        return -1;
    if (m.cache >= 0 && m.cache < m.capacity && m.list[m.cache] && m.list[m.cache]->id == id)
        return m.cache;
    for (int32_t i = 0; i < m.capacity; i++) {
        if (m.list[i] && m.list[i]->id == id) {
            m.cache = i;
            return i;
        }
    }
    return -1;
}

// Ids are list indices, so the entry of the id answers at once what the cache, the fixed slots and
// the list search would find.
CCamera* CameraManager_GetCamera(int32_t id)
{
    CCameraManager& m = g_CameraManager;
    if (uint32_t(id) >= uint32_t(m.capacity))
        return nullptr;
    CCamera* camera = m.list[id];
    return camera && camera->id == id ? camera : nullptr;
}

CCamera* CameraManager_GetActiveCamera()
{
    return g_CameraManager.active;
}

CCamera* CameraManager_SetActiveCamera(int32_t id)
{
    g_CameraManager.active = CameraManager_GetCamera(id);
    return g_CameraManager.active;
}

void CameraManager_DestroyCamera(int32_t id)
{
    CCameraManager& m = g_CameraManager;
    int32_t index = CameraManager_FindIndex(id);
    if (index < 0)
        return;
    CCamera* camera = m.list[index];
    if (m.active == camera)
        m.active = nullptr;
    // The fixed slots must never hold a freed camera, even without a room to refresh them from.
    for (CCamera*& slot : m.fixed)
        if (slot == camera)
            slot = nullptr;
    m.list[index] = nullptr;
    if (m.cache == index)
        m.cache = -1;
    CameraManager_FreeCamera(camera);
    CameraManager_RefreshFixedSlots();
}

static CCamera* CameraManager_Lookup(int32_t id)
{
    int32_t index = CameraManager_FindIndex(id);
    return index >= 0 ? g_CameraManager.list[index] : nullptr;
}

void CameraManager_RefreshFixedSlots()
{
    if (!g_RunRoom)
        return;
    CCameraManager& m = g_CameraManager;
    m.fixed[0] = CameraManager_Lookup(g_DefaultCameraId);
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++)
        m.fixed[i + 1] = CameraManager_Lookup(g_RunRoom->m_views[i].cameraId);
}

CCamera* CameraManager_CreateFromRoomView(const int32_t* view)
{
    if (!view)
        return nullptr;
    CCamera* camera = CameraManager_CreateCamera();
    camera->viewX = float(view[1]);
    camera->viewY = float(view[2]);
    camera->viewWidth = float(view[3]);
    camera->viewHeight = float(view[4]);
    camera->borderX = float(view[9]);
    camera->borderY = float(view[10]);
    camera->speedX = float(view[11]);
    camera->speedY = float(view[12]);
    camera->angle = 0.0f;
    camera->target = view[13];
    Camera_BuildOrtho(camera, camera->viewX + camera->viewWidth / 2.0f, camera->viewY + camera->viewHeight / 2.0f);
    return camera;
}

CCamera* CameraManager_DuplicateCamera(int32_t id)
{
    CCamera* source = CameraManager_GetCamera(id);
    if (!source)
        return nullptr;
    CCamera* camera = CameraManager_CreateCamera();
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->speedX = source->speedX;
    camera->speedY = source->speedY;
    camera->borderX = source->borderX;
    camera->borderY = source->borderY;
    camera->angle = source->angle;
    camera->target = source->target;
    Camera_SetBeginScript(camera, &source->beginScript);
    Camera_SetEndScript(camera, &source->endScript);
    Camera_SetUpdateScript(camera, &source->updateScript);
    Camera_SetViewMat(camera, &source->view);
    Camera_SetProjMat(camera, &source->projection);
    camera->roomMade = true;
    camera->keep = source->keep;
    camera->dirty = false;
    return camera;
}

void CameraManager_RoomStart()
{
    if (!g_CameraManager.host)
        g_CameraManager.host = new CInstance(0.0f, 0.0f, 0, -1, false);
    CameraManager_RefreshFixedSlots();
}

void CameraManager_RoomEnd()
{
    CCameraManager& m = g_CameraManager;
    if (m.host) {
        // Made outside the collector's table, so nothing else frees it.
        delete m.host;
        m.host = nullptr;
    }
    for (int32_t i = m.firstSearch; i < m.capacity; i++) {
        CCamera* camera = m.list[i];
        if (camera && camera->roomMade && !camera->keep)
            CameraManager_DestroyCamera(camera->id);
    }
    std::memset(m.fixed, 0, sizeof m.fixed);
}

void CameraManager_SetFirstSearch(int32_t index)
{
    g_CameraManager.firstSearch = index < 0 ? 0 : index;
}

int32_t CameraManager_GetCacheIndex()
{
    return g_CameraManager.cache;
}

CInstance* CameraManager_GetHostInstance()
{
    return g_CameraManager.host;
}
