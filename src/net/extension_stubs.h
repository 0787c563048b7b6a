// Stand-ins for extension functions whose native libraries this runner never loads.
#pragma once

// Registers extension_stubfunc_real and extension_stubfunc_string.
void ExtensionStubs_Register();
