// Extraction of one stored object (object header + record) of a given class.
// Only an object of exactly that class is accepted: the header's class id is
// checked before anything is built. On failure no half-read object is handed
// out: the pointer is null and RWExternalErr is raised. A nil record gives null.
#pragma once

class RWFile;
class RWvistream;
class k_ZoVisDataFlop;
class k_ZoTabBeschFlop;
class k_ZoGraphBeschFlop;
class k_ZoStatViewBeschFlop;
class k_Column;
class k_Curve;
class k_Marker;
class k_Band;
class k_Freehand;
class k_SegFilter;
class k_TextDef;

#define KANDOR_DECLARE_EXTRACTION(C)            \
  RWFile& operator>>(RWFile& file, C*& object); \
  RWvistream& operator>>(RWvistream& stream, C*& object);

KANDOR_DECLARE_EXTRACTION(k_ZoVisDataFlop)
KANDOR_DECLARE_EXTRACTION(k_ZoTabBeschFlop)
KANDOR_DECLARE_EXTRACTION(k_Column)
KANDOR_DECLARE_EXTRACTION(k_ZoGraphBeschFlop)
KANDOR_DECLARE_EXTRACTION(k_Curve)
KANDOR_DECLARE_EXTRACTION(k_Marker)
KANDOR_DECLARE_EXTRACTION(k_Band)
KANDOR_DECLARE_EXTRACTION(k_Freehand)
KANDOR_DECLARE_EXTRACTION(k_SegFilter)
KANDOR_DECLARE_EXTRACTION(k_TextDef)
KANDOR_DECLARE_EXTRACTION(k_ZoStatViewBeschFlop)

#undef KANDOR_DECLARE_EXTRACTION
