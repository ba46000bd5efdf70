// Factory registration of the eleven descriptor classes, for the life of the
// library (built in this order at load, removed in reverse order at unload),
// and the extraction operators that restore one object of a given class.
#include <rw/rwerr.h>

#include <type_traits>

#include "descriptors/Column.h"
#include "descriptors/Curve.h"
#include "descriptors/Extraction.h"
#include "descriptors/Freehand.h"
#include "descriptors/GraphDescriptor.h"
#include "descriptors/GraphElements.h"
#include "descriptors/SegFilter.h"
#include "descriptors/StatDescriptor.h"
#include "descriptors/TableDescriptor.h"
#include "descriptors/VisDataFlop.h"

namespace {
// For classes whose constructor takes a file name; null leaves the new object's name empty until a
// load or copy sets it.
template <class C>
RWCollectable* createDescriptor() {
  return new C(nullptr);
}
// For the element classes, which are built without arguments. A newly registered class has to use
// the creator that fits its constructor.
template <class C>
RWCollectable* createElement() {
  return new C();
}

// Declaration order is construction order; destruction runs in reverse.
RWFactoryRegistration regVisDataFlop(createDescriptor<k_ZoVisDataFlop>, k_ZoVisDataFlop::myAtom,
                                     "k_ZoVisDataFlop");
RWFactoryRegistration regTable(createDescriptor<k_ZoTabBeschFlop>, k_ZoTabBeschFlop::myAtom,
                               "k_ZoTabBeschFlop");
RWFactoryRegistration regColumn(createElement<k_Column>, k_Column::myAtom, "k_Column");
RWFactoryRegistration regGraph(createDescriptor<k_ZoGraphBeschFlop>, k_ZoGraphBeschFlop::myAtom,
                               "k_ZoGraphBeschFlop");
RWFactoryRegistration regCurve(createElement<k_Curve>, k_Curve::myAtom, "k_Curve");
RWFactoryRegistration regMarker(createElement<k_Marker>, k_Marker::myAtom, "k_Marker");
RWFactoryRegistration regBand(createElement<k_Band>, k_Band::myAtom, "k_Band");
RWFactoryRegistration regFreehand(createElement<k_Freehand>, k_Freehand::myAtom, "k_Freehand");
RWFactoryRegistration regSegFilter(createElement<k_SegFilter>, k_SegFilter::myAtom, "k_SegFilter");
RWFactoryRegistration regTextDef(createElement<k_TextDef>, k_TextDef::myAtom, "k_TextDef");
RWFactoryRegistration regStat(createDescriptor<k_ZoStatViewBeschFlop>,
                              k_ZoStatViewBeschFlop::myAtom, "k_ZoStatViewBeschFlop");

// The choice is made at compile time, so the form not chosen need not compile for C.
template <class C>
C* makeEmpty() {
  // is_base_of also holds for k_ZoVisDataFlop itself, so the base descriptor takes the file-name
  // form too.
  if constexpr (std::is_base_of_v<k_ZoVisDataFlop, C>)
    return new C(nullptr);
  else
    return new C();
}

// These two overloads let extract() ask either kind of source about failure under one name.
bool hasFailed(RWFile& file) { return file.Error(); }
bool hasFailed(RWvistream& stream) { return stream.fail(); }

// Restores into a fresh object and hands it over only on success. The caller then owns it and must
// delete it.
template <class C, class Source>
Source& extract(Source& source, C*& target) {
  // Cleared first, so a throw leaves the caller with null and not a stale pointer. The object it
  // pointed to before is not deleted here.
  target = nullptr;
  C* object = makeEmpty<C>();
  RWCollectable* read = nullptr;
  try {
    // Reads the header and checks its class id against the object's.
    read = RWCollectable::recursiveRestoreFrom(source, object);
  } catch (...) {
    delete object;
    throw;
  }
  // Null means nothing was restored into the object. If the source reports a failure this becomes
  // an exception; otherwise the call returns normally with a null target, so callers have to test
  // the pointer as well as catch.
  if (read == nullptr) {
    delete object;
    if (hasFailed(source)) throw RWExternalErr("extraction: bad or foreign object record");
    return source;
  }
  target = object;
  return source;
}
}  // namespace

// Expands to two ordinary functions per class, one for files and one for streams. They stand
// outside the unnamed namespace so that other source files can link to them.
#define KANDOR_DEFINE_EXTRACTION(C)                                                 \
  RWFile& operator>>(RWFile& file, C*& object) { return extract<C>(file, object); } \
  RWvistream& operator>>(RWvistream& stream, C*& object) { return extract<C>(stream, object); }

KANDOR_DEFINE_EXTRACTION(k_ZoVisDataFlop)
KANDOR_DEFINE_EXTRACTION(k_ZoTabBeschFlop)
KANDOR_DEFINE_EXTRACTION(k_Column)
KANDOR_DEFINE_EXTRACTION(k_ZoGraphBeschFlop)
KANDOR_DEFINE_EXTRACTION(k_Curve)
KANDOR_DEFINE_EXTRACTION(k_Marker)
KANDOR_DEFINE_EXTRACTION(k_Band)
KANDOR_DEFINE_EXTRACTION(k_Freehand)
KANDOR_DEFINE_EXTRACTION(k_SegFilter)
KANDOR_DEFINE_EXTRACTION(k_TextDef)
KANDOR_DEFINE_EXTRACTION(k_ZoStatViewBeschFlop)
