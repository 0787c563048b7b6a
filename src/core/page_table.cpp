// Sorted table of every pool page, so any address can be traced to the pool that owns it.
#include "core/page_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Pairs (first byte, last byte) laid out as one ascending run of words.
static uintptr_t* g_pageTable;
static int g_pageCount;
static int g_pageCapacity;

void PageTable_Create()
{
    if (g_pageTable != nullptr)
        return;
    g_pageCapacity = 16;
    g_pageTable = static_cast<uintptr_t*>(std::malloc(sizeof(uintptr_t) * 2 * g_pageCapacity));
    if (g_pageTable == nullptr)
        throw std::bad_alloc();
}

void PageTable_Insert(uintptr_t first, uintptr_t last)
{
    PageTable_Create();
    if (g_pageCount + 1 >= g_pageCapacity) {
        int capacity = g_pageCapacity * 3 / 2;
        void* grown = std::realloc(g_pageTable, sizeof(uintptr_t) * 2 * capacity);
        if (grown == nullptr)
            throw std::bad_alloc();
        g_pageTable = static_cast<uintptr_t*>(grown);
        g_pageCapacity = capacity;
    }
    int at = 0;
    while (at < g_pageCount && g_pageTable[2 * at] <= first)
        at++;
    std::memmove(&g_pageTable[2 * at + 2], &g_pageTable[2 * at], sizeof(uintptr_t) * 2 * (g_pageCount - at));
    g_pageTable[2 * at] = first;
    g_pageTable[2 * at + 1] = last;
    g_pageCount++;
}

// The entry the last search found: frees come in runs from one page (a sweep of objects made together),
// and pages are never taken out, so the entry stays right whatever is entered after it.
static uintptr_t g_lastFirst = 1;
static uintptr_t g_lastLast;

uint8_t* PageTable_Find(const void* p, uintptr_t* last)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a > g_lastFirst && a <= g_lastLast) {
        if (last != nullptr)
            *last = g_lastLast;
        return reinterpret_cast<uint8_t*>(g_lastFirst);
    }
    int lo = 0, hi = 2 * g_pageCount;   // first word not below a
    while (lo < hi) {
        int mid = (lo + hi) >> 1;
        if (g_pageTable[mid] < a)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (!(lo & 1))
        return nullptr;
    g_lastFirst = g_pageTable[lo - 1];
    g_lastLast = g_pageTable[lo];
    if (last != nullptr)
        *last = g_lastLast;
    return reinterpret_cast<uint8_t*>(g_lastFirst);
}

int PageTable_Count()
{
    return g_pageCount;
}
