// The platform's font description.
#include "draw/platform_font.h"

#include "core/memory_manager.h"
#include "core/text.h"

// Keeps font descriptions and their names in memory-manager blocks, each description owning its
// copy of the name.
void* TFont::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void TFont::operator delete(void* block)
{
    MemoryManager::Free(block);
}

TFont::~TFont()
{
    MemoryManager::Free(m_name);
}

void TFont::SetName(const char* name)
{
    MemoryManager::Free(m_name);
    m_name = name != nullptr ? ZyStrDup(name) : nullptr;
}

void TFont::Assign(const IZyFont* other)
{
    // Self-assignment must stop here: SetName frees the old name before copying, so it would read
    // freed text.
    if (other == nullptr || other == this)
        return;
    m_property = other->GetProperty();
    SetName(other->GetName());
    m_size = other->GetSize();
    m_style = other->GetStyle();
    m_handle = other->GetHandle();
}
