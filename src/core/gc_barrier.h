// The collector's write barrier and the context stack of objects being written into.
#pragma once

class ZyObjectBase;

// Call after storing a reference to `value` into `container`; either may be null.
void GC_WriteBarrier(ZyObjectBase* container, ZyObjectBase* value);

void GC_PushContext(ZyObjectBase* object);
void GC_PopContext(int count);
ZyObjectBase* GC_ContextTop();
