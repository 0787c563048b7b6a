// Destroying maps and lists marked inside a clearing list or map: once each, without recursion.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

// Brackets one clearing or destruction of a list or map under the DsMutex. The outermost scope opens
// a new stamp, which every container it reaches takes, so none is destroyed twice however the
// marks loop; the containers it reached are destroyed, one after another, as it closes.
class DsDestroyScope {
public:
    explicit DsDestroyScope(CDS_Container* container);
    ~DsDestroyScope();
    DsDestroyScope(const DsDestroyScope&) = delete;
    DsDestroyScope& operator=(const DsDestroyScope&) = delete;
};

// For an item whose kind word carries a mark: empties the named map or list slot and queues the
// container for destruction, unless the index names none or this clearing has already reached it.
void DsNested_DestroyMarked(const RValue* item);
