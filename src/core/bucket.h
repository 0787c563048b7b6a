// Pools of equal-sized elements carved from large pages that are never given back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "core/page_table.h"
#if VANTREL_CHECKED_HEAP
#include "core/checked_blocks.h"
#endif

class CBucketBase {
public:
    virtual void Reset() = 0;
    virtual void CheckFreeList() = 0;
    virtual int32_t ElementSize() = 0;
    virtual bool Release(void* element) = 0;

protected:
    constexpr CBucketBase() = default;
    ~CBucketBase() = default;
};

// Elements checked by CheckFreeList over the process, and whether one was found outside its pages.
extern int64_t g_poolCheckedElements;
extern bool g_poolDamaged;

// Registered pools enter their pages in the allocator's page table, which finds a block's pool
// from its address; unregistered pools are private to one user and search their own pages.
template <uint32_t ElemSize, uint32_t PageBytes, bool Registered>
class CBucket final : public CBucketBase {
public:
    static constexpr uint32_t ELEMENTS_PER_PAGE = PageBytes / ElemSize - 1;
    static constexpr size_t PAGE_ALLOC_BYTES = size_t(PageBytes) + ElemSize + 16;

    constexpr CBucket() = default;

    void* Alloc(bool zero);
    void Reset() override
    {
        page = nullptr;
        freeList = nullptr;
        inUse = 0;
    }
    void CheckFreeList() override;
    int32_t ElementSize() override { return static_cast<int32_t>(ElemSize); }
    bool Release(void* element) override;

    uint8_t* page = nullptr;        // newest page; each page's first word links to the one before
    void* freeList = nullptr;
    int32_t inUse = 0;
    int32_t freeCount = 0;

private:
    void Carve();
    bool InOwnPage(const void* element) const
    {
        const uint8_t* e = static_cast<const uint8_t*>(element);
        for (uint8_t* p = page; p != nullptr; p = *reinterpret_cast<uint8_t**>(p))
            if (e >= p + 16 && e < p + 16 + PageBytes)
                return true;
        return false;
    }
};

template <uint32_t ElemSize, uint32_t PageBytes, bool Registered>
void CBucket<ElemSize, PageBytes, Registered>::Carve()
{
    if (!Registered)
        MemoryManager::NotePoolPage(PageBytes, ElemSize);
    uint8_t* p = static_cast<uint8_t*>(::operator new(PAGE_ALLOC_BYTES));
    std::memset(p + 16, 0x78, PAGE_ALLOC_BYTES - 16);
    *reinterpret_cast<uint8_t**>(p) = page;
    page = p;
    if (Registered) {
        PageTable_Insert(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + PageBytes + ElemSize + 15);
        *reinterpret_cast<CBucketBase**>(p + sizeof(void*)) = this;
    }
    // The list runs from the page's top element down into the older free list.
    uintptr_t first = (reinterpret_cast<uintptr_t>(p) + 16 + ElemSize) / ElemSize * ElemSize;
    void* head = freeList;
    for (uint32_t i = 0; i < ELEMENTS_PER_PAGE; i++) {
        void* e = reinterpret_cast<void*>(first + uintptr_t(i) * ElemSize);
        *static_cast<void**>(e) = head;
        head = e;
    }
    freeList = head;
    freeCount += ELEMENTS_PER_PAGE;
}

template <uint32_t ElemSize, uint32_t PageBytes, bool Registered>
void* CBucket<ElemSize, PageBytes, Registered>::Alloc(bool zero)
{
#if VANTREL_CHECKED_HEAP
    // Private pools give every element its own block so the sanitizer sees it.
    if (!Registered) {
        void* e = CheckedBlocks_AllocElement(this, ElemSize, zero);
        inUse++;
        return e;
    }
#endif
    if (freeList == nullptr)
        Carve();
    void* e = freeList;
    freeList = *static_cast<void**>(e);
    freeCount--;
    inUse++;
    if (zero)
        std::memset(e, 0, ElemSize);
    return e;
}

template <uint32_t ElemSize, uint32_t PageBytes, bool Registered>
bool CBucket<ElemSize, PageBytes, Registered>::Release(void* element)
{
    if (!Registered) {
#if VANTREL_CHECKED_HEAP
        if (!CheckedBlocks_ReleaseElement(this, element))
            return false;
        inUse--;
        return true;
#else
        if (!InOwnPage(element))
            return false;
#endif
    }
    *static_cast<void**>(element) = freeList;
    freeList = element;
    freeCount++;
    inUse--;
    return true;
}

template <uint32_t ElemSize, uint32_t PageBytes, bool Registered>
void CBucket<ElemSize, PageBytes, Registered>::CheckFreeList()
{
    for (void* e = freeList; e != nullptr; e = *static_cast<void**>(e)) {
        if (!InOwnPage(e)) {
            g_poolDamaged = true;
            std::abort();
        }
        g_poolCheckedElements++;
    }
}
