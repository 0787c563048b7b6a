// The script-object set-up the game-data load performs.
#include "object/js_setup.h"

#include "core/gc.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/well_known_objects.h"
#include "script/globals.h"

static ZyObjectBase* JS_NewRootedObject(const char* className)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_className = className;
    GC_AddRoot(object);
    return object;
}

void JS_SetupPrototypes()
{
    if (!g_JSObjectPrototype)
        g_JSObjectPrototype = JS_NewRootedObject("Object");
    if (!g_JSFunctionPrototype) {
        g_JSFunctionPrototype = JS_NewRootedObject("Function");
        ZyObjectBase::SetPrototype(g_JSFunctionPrototype, g_JSObjectPrototype);
    }
}

void JS_SetupResourceObject()
{
    if (!g_GlobalObject)
        return;
    ZyObjectBase* resource = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    resource->m_className = "resource";
    g_GlobalObject->AddObject("resource", resource, 6);
}
