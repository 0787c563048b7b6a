// The shared container base, the storage rules, slot arrays and the collector proxy.
#include "data/ds_container.h"

#include <atomic>

#include "core/gc.h"
#include "core/memory_manager.h"

// Ties the ds containers to the garbage collector and gives them their shared slot storage. Each
// proxy is a rooted collector object that points back at its container, and marking it passes the
// container's held values on through VisitHeld. DetachProxy cuts that link when the container
// dies. Slot arrays are resized, copied and released by the DsSlots functions, which leave
// releasing values and freeing the block as separate steps.
DS_GCProxy::DS_GCProxy(int32_t kind, CDS_Container* container)
    : ZyObjectBase(0, VALUE_UNSET), m_containerKind(kind), m_container(container)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER;
    GC_AddRoot(this);
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    VisitHeld([](RValue* value, void*) { GC_QueueValue(value); }, nullptr);
    return true;
}

void DS_GCProxy::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    // The container is not deleted here, and the proxy must not be touched afterwards.
    delete this;
}

void DS_GCProxy::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

void DS_GCProxy::VisitHeld(DsValueVisitor visit, void* context)
{
    // A detached proxy has kind -1 and no container, so it visits nothing.
    if (m_containerKind < DS_KIND_MAP || m_containerKind > DS_KIND_PRIORITY || !m_container)
        return;
    m_container->VisitHeld(visit, context);
}

// Serials start at 1, so 0 can stand for none. Relaxed order is enough because only distinct
// numbers are needed.
uint64_t CDS_Container::NextSerial()
{
    static std::atomic<uint64_t> s_next{1};
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

CDS_Container::~CDS_Container()
{
    DetachProxy();
}

void* CDS_Container::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CDS_Container::operator delete(void* block)
{
    MemoryManager::Free(block);
}

// Expects no proxy to be attached, since an existing one would be overwritten without being
// detached.
void CDS_Container::MakeProxy()
{
    m_proxy = new DS_GCProxy(m_kind, this);
}

void CDS_Container::DetachProxy()
{
    DS_GCProxy* proxy = m_proxy;
    if (!proxy)
        return;
    // Cleared first, so a second call does nothing. The proxy is not deleted: with its root
    // removed it is left to the collector.
    m_proxy = nullptr;
    proxy->m_containerKind = -1;
    GC_RemoveRoot(proxy);
    proxy->m_container = nullptr;
}

// Carries both mark arguments through the visitor's single context pointer, as a plain function
// pointer cannot capture.
struct DsMarkRequest {
    uint32_t* bitmap;
    int32_t bitCount;
};

void CDS_Container::ThreadMark(uint32_t* bitmap, int32_t bitCount)
{
    DsMarkRequest request{bitmap, bitCount};
    VisitHeld(
        [](RValue* value, void* context) {
            DsMarkRequest* r = static_cast<DsMarkRequest*>(context);
            RValue_MarkObjectSelf(value, r->bitmap, r->bitCount);
        },
        &request);
}

void DsSlot_Store(RValue* slot, const RValue* value)
{
    RValue_Assign(slot, value);
}

// Values in slots cut off by shrinking are not released here; the caller does that first and must
// use the returned pointer, since the block may move.
RValue* DsSlots_Resize(RValue* slots, int64_t count)
{
    if (count <= 0) {
        DsSlots_Free(slots);
        return nullptr;
    }
    size_t bytes = static_cast<size_t>(count) * sizeof(RValue);
    if (!slots)
        return static_cast<RValue*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    // The memory manager zero-fills the growth: new slots hold the number 0.
    return static_cast<RValue*>(MemoryManager::ReAlloc(slots, bytes, __FILE__, __LINE__, true));
}

void DsSlots_Free(RValue* slots)
{
    if (slots)
        MemoryManager::Free(slots);
}

void DsSlots_ReleaseRange(RValue* slots, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        RValue_Release(&slots[i]);
}

// The source must be a different array, because the old values are released and the block resized
// before it is read.
RValue* DsSlots_CopyFrom(RValue* slots, int64_t oldCount, const RValue* source, int64_t sourceCount)
{
    DsSlots_ReleaseRange(slots, oldCount);
    slots = DsSlots_Resize(slots, sourceCount);
    for (int64_t i = 0; i < sourceCount; ++i)
        DsSlot_Store(&slots[i], &source[i]);
    return slots;
}

void CDS_Container::CopySlots(RValue** slots, int32_t* capacity, const RValue* source, int32_t sourceCapacity)
{
    DsStoreContext context(this);
    *slots = DsSlots_CopyFrom(*slots, *capacity, source, sourceCapacity);
    *capacity = sourceCapacity;
}

void CDS_SlotArray::VisitHeld(DsValueVisitor visit, void* context)
{
    // Spare slots beyond m_count are not visited, so a value kept there would stay unseen by the
    // collector.
    for (int32_t i = 0; i < m_count; ++i)
        visit(&m_items[i], context);
}

void CDS_SlotArray::CopySlotsFrom(const CDS_SlotArray* source)
{
    if (!DsCopy_Begin(this, source))
        return;
    // Copies the whole capacity, spare slots included: with capacity 8 and count 3, all 8 slots
    // are copied and then the count becomes 3.
    CopySlots(&m_items, &m_capacity, source->m_items, source->m_capacity);
    m_count = source->m_count;
}
