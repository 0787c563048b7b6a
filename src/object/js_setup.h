// Script-object set-up at load: the Object and Function prototypes and the global "resource" object.
#pragma once

// Makes the two prototypes when missing, as plain rooted objects; their members come with the
// script-object runtime.
void JS_SetupPrototypes();
// Puts an object named "resource" on the global object; it maps no names yet.
void JS_SetupResourceObject();
