// Exports through which a host creates, fills, stores and deletes descriptors,
// curves and columns. Descriptors created here are remembered in the library's
// host-held tables until deleted, so that leftovers can be reported at unload.
#include <rw/rwfile.h>

#include <memory>
#include <new>

#include "HostDescriptorTables.h"
#include "ViewAccessState.h"
#include "descriptors/Column.h"
#include "descriptors/Curve.h"
#include "descriptors/DescriptorExports.h"
#include "descriptors/GraphDescriptor.h"
#include "descriptors/StatDescriptor.h"
#include "descriptors/TableDescriptor.h"

namespace {

// Takes the first free slot. A descriptor that finds none works as usual but does not appear in
// the table.
void registerIn(k_ZoVisDataFlop** table, k_ZoVisDataFlop* descriptor) {
  for (int i = 0; i < kHostDescriptorSlots; ++i)
    if (table[i] == nullptr) {
      table[i] = descriptor;
      return;
    }
  // A full table leaves the descriptor unregistered.
}

// Frees the slot for later use. A descriptor that was not registered, for example because the
// table was full, is passed over silently.
void unregisterFrom(k_ZoVisDataFlop** table, const k_ZoVisDataFlop* descriptor) {
  for (int i = 0; i < kHostDescriptorSlots; ++i)
    if (table[i] == descriptor) {
      table[i] = nullptr;
      return;
    }
}

template <class C>
C* create(k_ZoVisDataFlop** table) {
  // Exceptions must not cross the exported C interface, so a failed construction is reported as
  // null. Registration follows construction, and the table thus never holds a half-built object.
  try {
    C* descriptor = new C(nullptr);
    registerIn(table, descriptor);
    return descriptor;
  } catch (...) {
    return nullptr;
  }
}

bool destroy(k_ZoVisDataFlop** table, k_ZoVisDataFlop* descriptor) {
  if (descriptor == nullptr) return false;
  // The slot is emptied before the delete so that the table does not keep a pointer to a destroyed
  // object.
  unregisterFrom(table, descriptor);
  delete descriptor;
  return true;
}

bool save(k_ZoVisDataFlop* descriptor, RWFile* file) {
  if (descriptor == nullptr || file == nullptr) return false;
  try {
    descriptor->saveGuts(*file);
    // A write error may show up in the file's state without an exception, so both are checked.
    // After a failure, whatever was already written stays in the file.
    return !file->Error();
  } catch (...) {
    return false;
  }
}

// Lets restore tell the id of some descriptor class from a word that already belongs to the
// record.
bool isDescriptorClassId(std::uint16_t id) {
  return id == descriptor_ids::VisDataFlop || id == descriptor_ids::GraphDescriptor ||
         id == descriptor_ids::TableDescriptor || id == descriptor_ids::StatDescriptor;
}

// Saving writes the record with its leading class id; restoring accepts the
// record with that id (as saved here) or without it (the caller consumed it).
// A record of another descriptor class is refused.
bool restore(k_ZoVisDataFlop* descriptor, RWFile* file) {
  if (descriptor == nullptr || file == nullptr) return false;
  try {
    // The offset is kept because the first word can be a class id or the start of the record
    // itself.
    const long start = file->CurOffset();
    unsigned short word = 0;
    if (start < 0 || !file->Read(word)) return false;
    // Three cases: the descriptor's own id is consumed and reading goes on behind it; another
    // descriptor's id rewinds the file and returns false; any other word is taken as the record's
    // beginning, so the file is rewound and read from there. A graph descriptor offered a table
    // record thus fails with the file back at its starting position.
    if (word != descriptor->isA()) {
      if (isDescriptorClassId(word)) {
        file->SeekTo(start);
        return false;
      }
      if (!file->SeekTo(start)) return false;
    }
    descriptor->restoreGuts(*file);
    return true;
  } catch (...) {
    return false;
  }
}

// Common frame of the setter exports: the body runs only for a non-null object, so the lambdas can
// use their pointer without a check. True means that no exception was thrown, not that the values
// were accepted.
template <class F>
bool call(void* object, F&& body) {
  if (object == nullptr) return false;
  try {
    body();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

extern "C" {

// Each kind of descriptor has its own table, and the delete function of the same kind clears the
// entry.
k_ZoGraphBeschFlop* WINAPI VISCreateZoGraphBeschFlop() {
  return create<k_ZoGraphBeschFlop>(HostGraphDescriptors);
}
k_ZoTabBeschFlop* WINAPI VISCreateZoTabBeschFlop() {
  return create<k_ZoTabBeschFlop>(HostTableDescriptors);
}
k_ZoStatViewBeschFlop* WINAPI VISCreateZoStatBeschFlop() {
  return create<k_ZoStatViewBeschFlop>(HostStatisticDescriptors);
}

// Searches just the graph table. A descriptor of another kind would be deleted while its pointer
// stayed behind in its own table, so callers must pair create and delete by kind.
bool WINAPI VISDeleteZoGraphBeschFlop(k_ZoVisDataFlop* d) {
  return destroy(HostGraphDescriptors, d);
}
bool WINAPI VISDeleteZoTabBeschFlop(k_ZoVisDataFlop* d) { return destroy(HostTableDescriptors, d); }
bool WINAPI VISDeleteZoStatBeschFlop(k_ZoVisDataFlop* d) {
  return destroy(HostStatisticDescriptors, d);
}

bool WINAPI VISSaveZoGraphBeschFlop(k_ZoVisDataFlop* d, RWFile* file) { return save(d, file); }
bool WINAPI VISSaveZoTabBeschFlop(k_ZoVisDataFlop* d, RWFile* file) { return save(d, file); }
bool WINAPI VISSaveZoStatBeschFlop(k_ZoVisDataFlop* d, RWFile* file) { return save(d, file); }
// The expected class id comes from the descriptor itself through isA, which is why the three
// restore exports can share one body.
bool WINAPI VISRestoreZoGraphBeschFlop(k_ZoVisDataFlop* d, RWFile* file) {
  return restore(d, file);
}
bool WINAPI VISRestoreZoTabBeschFlop(k_ZoVisDataFlop* d, RWFile* file) { return restore(d, file); }
bool WINAPI VISRestoreZoStatBeschFlop(k_ZoVisDataFlop* d, RWFile* file) { return restore(d, file); }

bool WINAPI VISSetGrafColor(k_ZoGraphBeschFlop* d, std::int32_t color) {
  return call(d, [&] { d->SetGrafColor(color); });
}
bool WINAPI VISSetGrafWinColor(k_ZoGraphBeschFlop* d, std::int32_t color) {
  return call(d, [&] { d->SetGrafWinColor(color); });
}
bool WINAPI VISSetGraphTitle(k_ZoGraphBeschFlop* d, const char* title) {
  return call(d, [&] { d->SetGraphTitle(title); });
}
// Kind is 1 for X and 2 for Y; another kind changes nothing and still returns true.
bool WINAPI VISSetNumberOfAxis(k_ZoGraphBeschFlop* d, std::int32_t kind, std::int32_t count) {
  return call(d, [&] { d->SetNumberOfAxis(kind, count); });
}
bool WINAPI VISSetNumberOfCurves(k_ZoGraphBeschFlop* d, std::int32_t count) {
  return call(d, [&] { d->SetNumberOfCurves(count); });
}
bool WINAPI VISSetDefaultGrid(k_ZoGraphBeschFlop* d) {
  return call(d, [&] { d->SetDefaultGrid(); });
}
bool WINAPI VISSetDefaultPlotArea(k_ZoGraphBeschFlop* d) {
  return call(d, [&] { d->SetDefaultPlotArea(); });
}
bool WINAPI VISSetDefaultLegend(k_ZoGraphBeschFlop* d) {
  return call(d, [&] { d->SetDefaultLegend(); });
}
bool WINAPI VISSetAxis(k_ZoGraphBeschFlop* d, std::int32_t kind, std::int32_t index,
                       std::uint16_t quantity, std::int32_t scaleType, std::int32_t notation,
                       std::int32_t scaleMode, double min, double max, std::int32_t color,
                       bool show) {
  // An invalid kind or index is ignored by SetAxis, so the result is true in that case as well.
  return call(d, [&] {
    d->SetAxis(kind, index, quantity, scaleType, notation, scaleMode, min, max, color, show);
  });
}
bool WINAPI VISSetAxisDefault(k_ZoGraphBeschFlop* d, std::int32_t kind, std::int32_t index,
                              std::uint16_t quantity) {
  return call(d, [&] { d->SetAxisDefault(kind, index, quantity); });
}
bool WINAPI VISInsertCurve(k_ZoGraphBeschFlop* d, k_Curve* curve) {
  // call checks just the descriptor, and the curve is dereferenced in the body, so it needs its
  // own test. The descriptor stores a copy; the host still owns the curve and deletes it with
  // VISDeleteCurve.
  if (curve == nullptr) return false;
  return call(d, [&] { d->InsertCurve(*curve); });
}

// Changes the limits of a view's first X axis by fetching the definition into a local descriptor,
// editing it and handing it back. Returns false for handle 0, when the definition cannot be
// fetched, or when the first X axis shows another quantity.
bool WINAPI VISSetXAxisMinMax(std::uint16_t handle, std::uint16_t quantity, double min,
                              double max) {
  if (handle == 0) return false;
  try {
    const ViewDefinitionAccess& access = CurrentViewDefinitionAccess();
    // A local object, so it is not entered in the host tables and disappears on every return path.
    k_ZoGraphBeschFlop descriptor(nullptr);
    if (!access.getDefinition || !access.getDefinition(handle, &descriptor)) return false;
    // The count is tested too, because the axis record exists and holds a quantity even when no X
    // axis is in use.
    if (descriptor.m_nNumXAxes <= 0 || descriptor.m_XAxis[0].m_Quantity != quantity) return false;
    descriptor.m_XAxis[0].m_nScaleMode = 0;
    descriptor.m_XAxis[0].m_Min = min;
    descriptor.m_XAxis[0].m_Max = max;
    if (access.setDefinition) access.setDefinition(handle, &descriptor, true, true);
    return true;
  } catch (...) {
    return false;
  }
}

// Curves are not entered in a host table, so the host alone keeps track of them. They have to go
// back through VISDeleteCurve, which pairs the delete with the new used here.
k_Curve* WINAPI VISCreateCurve() {
  try {
    return new k_Curve();
  } catch (...) {
    return nullptr;
  }
}
bool WINAPI VISDeleteCurve(k_Curve* curve) {
  if (curve == nullptr) return false;
  delete curve;
  return true;
}
bool WINAPI VISSetCurveSegments(k_Curve* curve, std::uint16_t segment) {
  return call(curve, [&] { curve->SetSegment(segment); });
}
bool WINAPI VISSetCurveQuantity(k_Curve* curve, std::int32_t kind, std::uint16_t quantity,
                                std::uint8_t selector, std::uint32_t number) {
  return call(curve, [&] { curve->SetQuantity(kind, quantity, selector, number); });
}
bool WINAPI VISSetCurveAxisNumber(k_Curve* curve, std::int32_t kind, std::int32_t axis) {
  return call(curve, [&] { curve->SetAxisNumber(kind, axis); });
}
bool WINAPI VISSetCurveStyle(k_Curve* curve, std::int32_t color, std::int16_t style3,
                             std::int16_t style1) {
  return call(curve, [&] { curve->SetStyle(color, style3, style1); });
}
bool WINAPI VISSetCurveDefaultDependToFile(k_Curve* curve, std::int32_t color1, std::int32_t color2,
                                           std::int16_t style1, std::int16_t style4) {
  return call(curve, [&] { curve->SetDefaultDependToFile(color1, color2, style1, style4); });
}

// As with curves, there is no table entry; the host releases the column with VISDeleteColumn.
k_Column* WINAPI VISCreateColumn() {
  try {
    return new k_Column();
  } catch (...) {
    return nullptr;
  }
}
bool WINAPI VISDeleteColumn(k_Column* column) {
  if (column == nullptr) return false;
  delete column;
  return true;
}
bool WINAPI VISSetColumnQuantity(k_Column* column, std::uint16_t quantity, std::uint8_t selector,
                                 std::uint32_t number) {
  return call(column, [&] { column->SetQuantity(quantity, selector, number); });
}
bool WINAPI VISSetColumnStyle(k_Column* column, std::uint32_t style, std::int32_t value1,
                              std::int32_t value2, std::uint8_t flag) {
  return call(column, [&] { column->SetStyle(style, value1, value2, flag); });
}

bool WINAPI VISInsertColumn(k_ZoTabBeschFlop* d, k_Column* column) {
  if (column == nullptr) return false;
  return call(d, [&] {
    // The column is copied into the descriptor, so the host keeps ownership of its own. The column
    // count is then taken from the list: the third insertion into an empty descriptor sets it to
    // 3. If the insertion throws, the count is not touched.
    d->InsertColumn(*column);
    d->SetNumberOfColums(static_cast<int>(d->m_Columns.entries()));
  });
}
bool WINAPI VISSetTabDefault(k_ZoTabBeschFlop* d) {
  return call(d, [&] {
    // Brings the column count in line with the list, in case it was set to something else before.
    d->SetNumberOfColums(static_cast<int>(d->m_Columns.entries()));
    d->DataPointColumn(true);
  });
}
bool WINAPI VISSetTabColor(k_ZoTabBeschFlop* d, std::int32_t color) {
  return call(d, [&] { d->TabColor(color); });
}
bool WINAPI VISSetTabFixColor(k_ZoTabBeschFlop* d, std::int32_t color) {
  return call(d, [&] { d->TabFixColor(color); });
}
bool WINAPI VISSetTabTextColor(k_ZoTabBeschFlop* d, std::int16_t color) {
  // This colour arrives as 16 bits, unlike the other two table colours, and is widened with its
  // sign: -1 stays -1.
  return call(d, [&] { d->TextColor(static_cast<std::int32_t>(color)); });
}

}  // extern "C"
