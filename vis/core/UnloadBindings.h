// Bindings that closing the views needs, made before the unload asks the
// worker to close them. Some system functions bind lazily on their first
// call (this library's delay-loaded imports, the theme functions of the
// common controls), and binding takes the loader lock. While the library is
// unloaded the unloading thread holds that lock, and a worker that met such a
// first call while closing a view would wait for it for good; the unloading
// thread itself may take it again.
#pragma once

// On the unloading thread: binds every delay-loaded import of this library
// whose system library is already loaded (one that is not loaded was never
// used, and closing does not need it), and lets the common controls bind
// what closing a control calls.
void BindForUnload();
