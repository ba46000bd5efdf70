// Exports that give the host a product of a view without the host managing
// a view (the metafile of a new graph view, the ASCII table of a new table
// or statistics view), and small utility exports: a desktop shortcut and
// metafile pictures loaded from files.
#pragma once

#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>

class TMetaFilePict;
class k_ZoGraphBeschFlop;
class k_ZoTabBeschFlop;
class k_ZoStatViewBeschFlop;

extern "C" {
// A metafile of a graph drawn from the descriptor and the measurement data by
// a hidden graph view that lives only during the call. The picture has white
// backgrounds, and so has the caller's descriptor afterwards (plot and frame
// colours 0xFFFFFF).
// The caller owns what it gets: with picture out, the picture object owns
// the metafile, and VISDeleteMetaFilePict releases both; without, the caller
// deletes the handle with DeleteMetaFile. 0 (picture out null) on failure.
HMETAFILE WINAPI VisGetMetaFileFromNewGraphic(const uint16_t* measApps, int32_t count,
                                              k_ZoGraphBeschFlop* descriptor,
                                              TMetaFilePict** picture);
// The same picture as an enhanced metafile, the descriptor made white alike;
// the caller deletes it with DeleteEnhMetaFile. 0 on failure.
HENHMETAFILE WINAPI VisGetEnhMetaFileFromNewGraphic(const uint16_t* measApps, int32_t count,
                                                    k_ZoGraphBeschFlop* descriptor);
// Line count and lines as VisGetASCIITable gives them; the caller releases
// them with VisClearASCIITable. The caller's descriptor is not changed.
bool WINAPI VisGetASCIIFromNewTable(const uint16_t* measApps, int32_t count,
                                    k_ZoTabBeschFlop* descriptor, int32_t* rows, char*** lines);
bool WINAPI VisGetASCIIFromNewStatistic(const uint16_t* measApps, int32_t count,
                                        k_ZoStatViewBeschFlop* descriptor, int32_t* rows,
                                        char*** lines);
// Deletes a picture object handed out by the library, with the metafile when
// the picture owns it (VisGetMetaFileFromNewGraphic). False for null.
bool WINAPI VISDeleteMetaFilePict(TMetaFilePict* picture);
// A shell link "<desktop>\<name>.lnk" to target; true when it was saved.
bool WINAPI Vis_OWLShortcutOnDesktop(const char* name, const char* target);
// Loads a metafile file; the library keeps the picture until
// Vis_OWLDeleteMetaPtr, which releases every picture loaded so far (their
// handles may still be in use until then). 0 when the file holds none.
HMETAFILE WINAPI Vis_OWLGetMetaHandle(const char* path);
void WINAPI Vis_OWLDeleteMetaPtr();
}
