// Collectable glue shared by every persisted descriptor and element class:
// newSpecies, copy and isA in this order as the first virtual operations, the
// static class id myAtom and classIsA. The stream forms of saveGuts and
// restoreGuts do nothing: descriptors persist only through RWFile.
#pragma once

#include <rw/collect.h>
#include <rw/rwfile.h>
#include <rw/vstream.h>

#include "PlotraExport.h"
#include "descriptors/ClassIds.h"

#define KANDOR_COLLECTABLE_GLUE(C)            \
 public:                                      \
  RWCollectable* newSpecies() const override; \
  RWCollectable* copy() const override;       \
  RWClassID isA() const override;             \
  static RWClassID classIsA();                \
  static const RWClassID myAtom;              \
  using RWCollectable::restoreGuts;           \
  using RWCollectable::saveGuts;              \
  void restoreGuts(RWvistream&) override {}   \
  void saveGuts(RWvostream&) const override {}

#define KANDOR_DEFINE_COLLECTABLE(C, ID, NEW_EXPR)          \
  const RWClassID C::myAtom = (ID);                         \
  RWCollectable* C::newSpecies() const { return NEW_EXPR; } \
  RWCollectable* C::copy() const { return new C(*this); }   \
  RWClassID C::isA() const { return C::myAtom; }            \
  RWClassID C::classIsA() { return C::myAtom; }
