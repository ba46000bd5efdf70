/*
 * Keeps the table of page factories by sheet kind and tab position, and decides whether a set of
 * files has markers a graph would draw. Register fills the table and Factory reads it back, giving
 * null for a place that is empty or out of range.
 */
#include "LayoutPages.h"

#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>

namespace LayoutPages {
namespace {
// Indexed by the kind itself, which starts at 1. It is zeroed before dynamic initialisers run, so
// a page registered from one is kept.
LayoutPageFactory g_factories[3][MaxPages] = {};
}

bool Register(int kind, int position, LayoutPageFactory factory) {
  if (kind < KindGraph || kind > KindTable || position < 0 || position >= MaxPages) return false;
  g_factories[kind][position] = factory;
  return true;
}

LayoutPageFactory Factory(int kind, int position) {
  if (kind < KindGraph || kind > KindTable || position < 0 || position >= MaxPages) return nullptr;
  return g_factories[kind][position];
}

bool IsGraphMarkerType(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 50:
    case 51:
    case 52:
    case 100:
    case 101:
    case 110:
    case 111:
    case 150:
      return true;
    default:
      return false;
  }
}

bool HasMarkers(const uint16_t* handles, int count) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !handles) return false;
  for (int i = 0; i < count; ++i) {
    uint16_t app = handles[i];
    if (!app) continue;
    long markers = norax->GetMarkerCount(app);
    for (long m = 0; m < markers; ++m) {
      unsigned char marker = norax->OpenMarker(app, int(m));
      if (!marker) continue;
      // The answer waits in a flag so that the marker is unlocked and closed before the early
      // return.
      bool hit = false;
      if (norax->LockMarker(app, marker)) {
        const ZoMarker* record = norax->GetMarker(app, marker);
        hit = record && IsGraphMarkerType(record->GetType());
        norax->UnlockMarker(app, marker);
      }
      norax->CloseMarker(app, marker);
      if (hit) return true;
    }
  }
  return false;
}
}  // namespace LayoutPages
