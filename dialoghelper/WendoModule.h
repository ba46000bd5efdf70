// The library's module object: the resource module of the dialogs that the exports open.
#pragma once

class TModule;

TModule* WendoModule();
// Releases the metafiles the library still holds (at unload).
void ReleaseWendoMetafiles();
