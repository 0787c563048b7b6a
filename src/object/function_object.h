// The test for function objects, which value kind names and callability depend on.
#pragma once

class ZyObjectBase;

// Function and method objects (CScriptRef) carry object kind 3.
bool JS_IsFunctionObject(const ZyObjectBase* object);
