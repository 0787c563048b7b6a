// Reads of instances, structs, arrays, data structures, buffers and surfaces for the debugger's peer.
#include "debugger/debug_reads.h"

#include <cstring>

#include "core/rvalue.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/instance.h"
#include "core/console.h"
#include "debugger/debug_records.h"
#include "debugger/debug_wire.h"

namespace {

// An object the collector holds right now: addresses from the peer are compared, never followed first.
ZyObjectBase* Debug_LiveObject(uint64_t address, bool array)
{
    // Address 0 is refused before the scan, as it stands for no object.
    if (address == 0)
        return nullptr;
    const GCObjectTable& t = g_GCObjectTable;
    // The peer's number is matched against the collector's table and only the table's own pointer
    // is dereferenced, so a stale address gives null. A live object of the wrong sort, an array
    // where a struct was asked for or the reverse, gives null too. The cost is one scan of the
    // table per lookup.
    for (int32_t i = 0; i < t.capacity && t.objects; i++) {
        ZyObjectBase* object = t.objects[i];
        if (object && uint64_t(uintptr_t(object)) == address)
            return (object->m_objectKind == OBJECT_KIND_ARRAY) == array ? object : nullptr;
    }
    return nullptr;
}

// The window of `size` entries from `start`: k, and the start actually used.
int32_t Debug_Window(int32_t size, int32_t* start)
{
    if (*start < 0) {
        *start = 0;
        // A negative start asks for everything from the beginning. It is granted only when the
        // whole container fits the window; otherwise the count is 0 and the peer learns just the
        // size.
        return size <= DEBUG_DS_WINDOW ? size : 0;
    }
    // From a start inside the container, the rest is sent up to the window: size 10 with start 4
    // gives 6 entries when the window allows that many.
    int64_t k = int64_t(size) - *start;
    return int32_t(k < DEBUG_DS_WINDOW ? k : DEBUG_DS_WINDOW);
}

// The size and the window's count from start, as every windowed read begins; answers the count.
static int32_t Debug_WriteWindow(IBuffer* out, int32_t size, int32_t* start)
{
    // The window is worked out first because it also corrects a negative start, which the caller
    // then uses as its index.
    int32_t k = Debug_Window(size, start);
    DebugWire_U32(out, uint32_t(size));
    DebugWire_U32(out, uint32_t(k));
    return k;
}

// Answers null for a negative or unused index, so callers need only one test for a missing
// container.
CDS_Container* Debug_Ds(const DsTable& table, int32_t index)
{
    return index >= 0 && DsTable_IsValid(&table, index) ? DsTable_Get(&table, index) : nullptr;
}

// A container of a kind whose table the ds module hands out with its count.
static CDS_Container* Debug_DsOf(CDS_Container** (*table)(int32_t* count), int32_t index)
{
    // The count is fetched along with the table on each call, so the index is checked against the
    // table's present size. An entry inside the range may still be null, which callers test for.
    int32_t count = 0;
    CDS_Container** items = table(&count);
    return index >= 0 && index < count ? items[index] : nullptr;
}

void Debug_WriteDsList(IBuffer* out, int32_t index, int32_t start)
{
    auto* list = static_cast<CDS_List*>(Debug_Ds(g_DsLists, index));
    if (!list) {
        // All ones in place of the size tells the peer that no such list exists; an empty list
        // sends size 0 instead. The other container writers use the same marker.
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t size = list->Size();
    int32_t k = Debug_WriteWindow(out, size, &start);
    for (int32_t i = 0; i < k; i++)
        Debug_WriteValue(&list->m_items[start + i], out);
}

void Debug_WriteDsMap(IBuffer* out, int32_t index, int32_t start)
{
    // The lock is held for the whole walk, so the entries cannot be moved or freed by another
    // holder between two steps.
    DsMutexGuard hold;
    auto* map = static_cast<CDS_Map*>(Debug_Ds(g_DsMaps, index));
    if (!map) {
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t size = map->Size();
    int32_t k = Debug_WriteWindow(out, size, &start);
    DsMapEntry* entry = map->FindFirst();
    // A map has no index, so the window's start is reached by stepping over that many entries. The
    // positions are therefore walk order, the same order Debug_SetDsMapValue counts in.
    for (int32_t i = 0; i < start && entry; i++)
        entry = map->WalkNext(entry);
    for (int32_t i = 0; i < k; i++) {
        if (!entry) {
            g_pLogConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, k);
            continue;
        }
        Debug_WriteValue(&entry->key, out);
        Debug_WriteValue(&entry->value, out);
        entry = map->WalkNext(entry);
    }
}

void Debug_WriteDsStack(IBuffer* out, int32_t index, int32_t start)
{
    auto* stack = static_cast<CDS_Stack*>(Debug_DsOf(DsStack_GetTable, index));
    if (!stack) {
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t size = stack->Size();
    int32_t k = Debug_WriteWindow(out, size, &start);
    for (int32_t i = 0; i < k; i++)
        Debug_WriteValue(&stack->m_items[size - 1 - start - i], out);
}

void Debug_WriteDsQueue(IBuffer* out, int32_t index, int32_t start)
{
    auto* queue = static_cast<CDS_Queue*>(Debug_DsOf(DsQueue_GetTable, index));
    if (!queue) {
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t size = queue->Size();
    int32_t k = Debug_WriteWindow(out, size, &start);
    // The live elements begin at m_head, so position 0 is the next one to leave the queue and not
    // slot 0 of the storage.
    for (int32_t i = 0; i < k; i++)
        Debug_WriteValue(&queue->m_items[queue->m_head + start + i], out);
}

void Debug_WriteDsPriority(IBuffer* out, int32_t index, int32_t start)
{
    auto* priority = static_cast<CDS_Priority*>(Debug_DsOf(DsPriority_GetTable, index));
    if (!priority) {
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t size = priority->Size();
    int32_t k = Debug_WriteWindow(out, size, &start);
    // Each value is followed by its priority as raw 64 bits. The pairs go out in storage order,
    // not sorted by priority, and Debug_SetDsPriorityElement takes the same positions.
    for (int32_t i = 0; i < k; i++) {
        Debug_WriteValue(&priority->m_values[start + i], out);
        DebugWire_U64(out, uint64_t(priority->m_priorities[start + i].v64));
    }
}

// Here start names a column and not an entry. Zero or more sends that one column; a negative start
// sends the whole grid if it is small enough. A 3 by 2 grid with start -1 sends 3 columns and 6
// cells, and with start 1 it sends only (1,0) and (1,1).
void Debug_WriteDsGrid(IBuffer* out, int32_t index, int32_t start)
{
    auto* grid = static_cast<CDS_Grid*>(Debug_DsOf(DsGrid_GetTable, index));
    if (!grid) {
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t width = grid->m_width;
    int32_t height = grid->m_height;
    DebugWire_U32(out, uint32_t(width));
    DebugWire_U32(out, uint32_t(height));
    if (start >= width) {
        // A column past the width has no cells to send.
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    int32_t first = start < 0 ? 0 : start;
    // The cell count is multiplied in 64 bits, so large dimensions cannot overflow into a small
    // product. A grid over the limit sends 0 columns, and the peer has to ask for them one by one.
    int32_t columns = start >= 0 ? 1 : (int64_t(width) * height <= DEBUG_GRID_WHOLE_CELLS ? width : 0);
    DebugWire_U32(out, uint32_t(columns));
    // Cells go column by column with y running fastest, so a single column and a whole grid have
    // the same layout.
    for (int32_t x = first; x < first + columns; x++)
        for (int32_t y = 0; y < height; y++)
            Debug_WriteValue(grid->Cell(x, y), out);
}

// Replaces the element in place with a copy of the value.
void Debug_Store(RValue* element, const RValue* value)
{
    // The old value is released before the copy, so the new value must not be the element itself.
    RValue_Release(element);
    RValue_InitCopy(element, value);
}

bool Debug_SetDsListElement(int32_t index, int32_t position, const RValue* value)
{
    auto* list = static_cast<CDS_List*>(Debug_Ds(g_DsLists, index));
    // Only existing elements can be replaced; a position equal to the size is refused, so the
    // debugger cannot lengthen the list.
    if (!list || position < 0 || position >= list->Size())
        return false;
    Debug_Store(&list->m_items[position], value);
    return true;
}

// The value of the entry reached after skipping position entries; its key stays.
bool Debug_SetDsMapValue(int32_t index, int32_t position, const RValue* value)
{
    // Held through the walk and the store, so the entry found is still in the map when its value
    // is replaced.
    DsMutexGuard hold;
    auto* map = static_cast<CDS_Map*>(Debug_Ds(g_DsMaps, index));
    if (!map || position < 0 || position >= map->Size())
        return false;
    DsMapEntry* entry = map->FindFirst();
    for (int32_t i = 0; i < position && entry; i++)
        entry = map->WalkNext(entry);
    if (!entry)
        return false;
    Debug_Store(&entry->value, value);
    return true;
}

// Position 0 is the top.
bool Debug_SetDsStackElement(int32_t index, int32_t position, const RValue* value)
{
    auto* stack = static_cast<CDS_Stack*>(Debug_DsOf(DsStack_GetTable, index));
    if (!stack || position < 0 || position >= stack->Size())
        return false;
    // Counts down from the top as Debug_WriteDsStack does: with three elements, position 0 is slot
    // 2.
    Debug_Store(&stack->m_items[stack->Size() - 1 - position], value);
    return true;
}

// Position 0 is the head.
bool Debug_SetDsQueueElement(int32_t index, int32_t position, const RValue* value)
{
    auto* queue = static_cast<CDS_Queue*>(Debug_DsOf(DsQueue_GetTable, index));
    if (!queue || position < 0 || position >= queue->Size())
        return false;
    // The same offset from m_head as in Debug_WriteDsQueue, so a position the peer was shown leads
    // back to the same element.
    Debug_Store(&queue->m_items[queue->m_head + position], value);
    return true;
}

// The value at that storage position; its priority stays.
bool Debug_SetDsPriorityElement(int32_t index, int32_t position, const RValue* value)
{
    auto* priority = static_cast<CDS_Priority*>(Debug_DsOf(DsPriority_GetTable, index));
    if (!priority || position < 0 || position >= priority->Size())
        return false;
    Debug_Store(&priority->m_values[position], value);
    return true;
}

bool Debug_SetDsGridCell(int32_t index, int32_t x, int32_t y, const RValue* value)
{
    auto* grid = static_cast<CDS_Grid*>(Debug_DsOf(DsGrid_GetTable, index));
    // Both coordinates are checked by the grid itself, and a cell outside it makes the request
    // fail without a write.
    if (!grid || !grid->InBounds(x, y))
        return false;
    grid->SetCell(x, y, value);
    return true;
}

// Position is an entry number for the first five kinds and the x coordinate for a grid; y matters
// only for a grid. An unknown type reports failure.
bool Debug_SetElement(uint32_t type, int32_t index, int32_t position, int32_t y, const RValue* value)
{
    switch (type) {
    case DEBUG_DS_LIST: return Debug_SetDsListElement(index, position, value);
    case DEBUG_DS_MAP: return Debug_SetDsMapValue(index, position, value);
    case DEBUG_DS_STACK: return Debug_SetDsStackElement(index, position, value);
    case DEBUG_DS_QUEUE: return Debug_SetDsQueueElement(index, position, value);
    case DEBUG_DS_PRIORITY: return Debug_SetDsPriorityElement(index, position, value);
    case DEBUG_DS_GRID: return Debug_SetDsGridCell(index, position, y, value);
    default: return false;
    }
}

} // namespace

void Debug_WriteInstances(DebugReader* request, IBuffer* reply)
{
    uint32_t count = DebugRead_U32(request);
    // Remembers where the count goes: the peer's number is written first and corrected at the end
    // if the request ran out early. The other reads that take a list use the same scheme.
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, count);
    uint32_t done = 0;
    for (; done < count && !DebugRead_AtEnd(request); done++) {
        uint32_t id = DebugRead_U32(request);
        DebugWire_U32(reply, id);
        // The id is unsigned on the wire, so one with the top bit set becomes negative here and is
        // answered as not found without a lookup.
        CInstance* instance = int32_t(id) >= 0 ? InstanceIdMap_Find(int32_t(id)) : nullptr;
        if (!instance) {
            DebugWire_U32(reply, 0);
            continue;
        }
        // A 1 announces that the instance's data follows; after a 0 the next id comes at once.
        DebugWire_U32(reply, 1);
        Debug_WriteInstance(reply, instance);
    }
    if (done != count)
        DebugWire_PatchU32(reply, countAt, done);
}

void Debug_WriteStructs(DebugReader* request, IBuffer* reply)
{
    uint32_t count = DebugRead_U32(request);
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, count);
    uint32_t done = 0;
    for (; done < count && !DebugRead_AtEnd(request); done++) {
        uint64_t address = DebugRead_U64(request);
        // Only a live object is read; any other address is answered as the null one.
        ZyObjectBase* object = Debug_LiveObject(address, false);
        // A dead address is echoed as 0 and followed by a 0 flag, so each item has an answer and
        // the peer can match them by order.
        DebugWire_U64(reply, object ? address : 0);
        if (!object) {
            DebugWire_U32(reply, 0);
            continue;
        }
        DebugWire_U32(reply, 1);
        Debug_WriteStructMembers(reply, object, true);
    }
    if (done != count)
        DebugWire_PatchU32(reply, countAt, done);
}

void Debug_WriteArrays(DebugReader* request, IBuffer* reply)
{
    uint32_t count = DebugRead_U32(request);
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, count);
    uint32_t done = 0;
    for (; done < count && !DebugRead_AtEnd(request); done++) {
        uint64_t address = DebugRead_U64(request);
        // The word still has to be read, or the next address would be taken from the wrong place.
        DebugRead_I32(request); // the start, not used
        auto* array = static_cast<RefDynamicArrayOfRValue*>(Debug_LiveObject(address, true));
        // An address that is no live array, or an array without storage, is treated as having
        // length 0. Unlike a struct, it still gets its own address back.
        int32_t length = array && array->m_items ? array->m_length : 0;
        DebugWire_U64(reply, address);
        DebugWire_U32(reply, uint32_t(length));
        DebugWire_U32(reply, 0);
        // The length is sent a second time as the count of values that follow, since the whole
        // array is sent from element 0.
        DebugWire_U32(reply, uint32_t(length));
        for (int32_t i = 0; i < length; i++)
            Debug_WriteValue(&array->m_items[i], reply);
    }
    if (done != count)
        DebugWire_PatchU32(reply, countAt, done);
}

void Debug_SendDsContents(DebugReader* request, IBuffer* reply)
{
    uint32_t count = DebugRead_U32(request);
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, count);
    uint32_t done = 0;
    for (; done < count && !DebugRead_AtEnd(request); done++) {
        uint32_t type = DebugRead_U32(request);
        int32_t index = DebugRead_I32(request);
        int32_t start = DebugRead_I32(request);
        DebugWire_U32(reply, type);
        DebugWire_U32(reply, uint32_t(index));
        // A negative start is echoed as 0, the position the data really begins at. The writers
        // below still get the original number, because for them a negative start means everything.
        DebugWire_U32(reply, uint32_t(start < 0 ? 0 : start));
        switch (type) {
        case DEBUG_DS_LIST: Debug_WriteDsList(reply, index, start); break;
        case DEBUG_DS_MAP: Debug_WriteDsMap(reply, index, start); break;
        case DEBUG_DS_STACK: Debug_WriteDsStack(reply, index, start); break;
        case DEBUG_DS_QUEUE: Debug_WriteDsQueue(reply, index, start); break;
        case DEBUG_DS_PRIORITY: Debug_WriteDsPriority(reply, index, start); break;
        case DEBUG_DS_GRID: Debug_WriteDsGrid(reply, index, start); break;
        // An unknown type adds nothing after the three echoed words.
        default: break;
        }
    }
    if (done != count)
        DebugWire_PatchU32(reply, countAt, done);
}

// Replaces one element and answers 1 if it was changed, 0 if not. The arguments are all read
// before anything is touched, y included, even for kinds that have no use for it.
void Debug_SetDsElement(DebugReader* request, IBuffer* reply)
{
    uint32_t type = DebugRead_U32(request);
    int32_t index = DebugRead_I32(request);
    int32_t position = DebugRead_I32(request);
    int32_t y = DebugRead_I32(request);
    uint32_t kind = DebugRead_U32(request);
    RValue value = {};
    value.kind = VALUE_REAL;
    // Kind 1 carries a byte string; any other kind is read as a double.
    if (kind == 1) {
        int32_t n = 0;
        const uint8_t* bytes = DebugRead_ByteString(request, &n);
        // The bytes need hold no terminator: n of them are taken and one is added.
        auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, false));
        // An empty string skips the copy and leaves just the terminator written below.
        if (n > 0)
            std::memcpy(text, bytes, size_t(n));
        text[n] = '\0';
        RValue_InitString(&value, text);
        MemoryManager::Free(text);
    } else {
        value.real = DebugRead_F64(request);
    }
    // A request that ended early would give a made-up value, so the reader is checked first and
    // the element is left as it was.
    bool set = DebugRead_Ok(request) && Debug_SetElement(type, index, position, y, &value);
    // Debug_Store puts a copy in the container, so this temporary is released whether or not the
    // store took place.
    RValue_Release(&value);
    DebugWire_U32(reply, set ? 1 : 0);
}

void Debug_WriteBuffers(DebugReader* request, IBuffer* reply, int32_t wrapper)
{
    int32_t count = DebugRead_I32(request);
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, uint32_t(count));
    int32_t done = 0;
    for (; done < count && !DebugRead_AtEnd(request); done++) {
        int32_t index = DebugRead_I32(request);
        uint32_t page = DebugRead_U32(request);
        DebugWire_U32(reply, uint32_t(index));
        // The request itself occupies a buffer table entry while it is being answered. Its index
        // is reported as missing so the peer does not see the link's own data among the game's
        // buffers.
        IBuffer* buffer = index == wrapper ? nullptr : Buffer_Get(index);
        if (!buffer) {
            DebugWire_U32(reply, 0xFFFFFFFFu);
            continue;
        }
        int64_t size = buffer->m_size > 0 ? buffer->m_size : 0;
        // Widened before multiplying, so a large page number cannot wrap round to a small offset.
        int64_t offset = int64_t(page) * DEBUG_BUFFER_PAGE;
        // A page past the end is replaced by the last one that holds data. With a size of two
        // pages and 10 bytes, page 9 gives the offset of the third page and 10 bytes; with exactly
        // two pages it gives the second page in full. An empty buffer gives offset 0.
        if (size <= offset)
            offset = size > 0 ? ((size - 1) / DEBUG_BUFFER_PAGE) * DEBUG_BUFFER_PAGE : 0;
        int64_t n = size - offset;
        n = n < 0 ? 0 : (n > DEBUG_BUFFER_PAGE ? DEBUG_BUFFER_PAGE : n);
        DebugWire_U32(reply, uint32_t(size));
        DebugWire_U32(reply, uint32_t(buffer->m_type));
        DebugWire_U32(reply, uint32_t(buffer->m_alignment));
        DebugWire_U32(reply, uint32_t(buffer->m_position));
        // The offset really used is sent, so the peer can tell when it got another page than it
        // asked for.
        DebugWire_U32(reply, uint32_t(offset));
        DebugWire_U32(reply, uint32_t(n));
        DebugWire_Bytes(reply, buffer->m_data + offset, int32_t(n));
    }
    if (done != count)
        DebugWire_PatchU32(reply, countAt, uint32_t(done));
}

// Each item names either a surface or a texture page, and the answer is a header followed by the
// raw pixels. Before graphics are ready, or for an id that does not exist, the item is answered
// with -1 alone.
void Debug_WriteSurfacePixels(DebugReader* request, IBuffer* reply)
{
    int32_t count = DebugRead_I32(request);
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, uint32_t(count));
    int32_t done = 0;
    for (; done < count && !DebugRead_AtEnd(request); done++) {
        int32_t id = DebugRead_I32(request);
        uint32_t isTexture = DebugRead_U32(request);
        uint8_t* pixels = nullptr;
        int32_t texture = -1;
        int32_t surface = -1;
        int32_t width = 0;
        int32_t height = 0;
        if (g_Graphics.ready && isTexture == 0 && Surface_Exists(id)) {
            // Drawing still waiting in the batch is sent first, so that the pixels read back
            // include it.
            Graphics_Flush();
            surface = id;
            texture = Surface_GetTexture(id);
            width = Surface_GetWidth(id);
            height = Surface_GetHeight(id);
            pixels = Surface_ReadPixels(id, 0, 0, width, height);
        } else if (g_Graphics.ready && isTexture != 0 && id >= 0 && id < g_TexturePages.count &&
                   g_TexturePages.pages[id] && g_TexturePages.pages[id]->valid && g_TexturePages.pages[id]->texture) {
            Graphics_Flush();
            texture = id;
            width = g_TexturePages.pages[id]->width;
            height = g_TexturePages.pages[id]->height;
            // For a texture page the surface stays -1, which tells the peer which of the two it
            // received.
            pixels = GLTexture_ReadPixels(g_TexturePages.pages[id]->texture, 0, 0, width, height);
        }
        if (!pixels) {
            // This -1 stands where the texture number would be, and nothing else follows for the
            // item.
            DebugWire_I32(reply, -1);
            continue;
        }
        DebugWire_I32(reply, texture);
        DebugWire_I32(reply, surface);
        DebugWire_U32(reply, uint32_t(width));
        DebugWire_U32(reply, uint32_t(height));
        // Four bytes for each pixel: 64 by 32 gives 8192. The product is formed in 64 bits.
        int64_t bytes = int64_t(width) * height * 4;
        DebugWire_U32(reply, uint32_t(bytes));
        DebugWire_Bytes(reply, pixels, int32_t(bytes));
        // The block read back belongs to this function and is freed once its bytes are in the
        // reply.
        MemoryManager::Free(pixels);
    }
    if (done != count)
        DebugWire_PatchU32(reply, countAt, uint32_t(done));
}
