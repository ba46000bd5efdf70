// Reading one curve's X, Y (and, when the data offers it, third) channel of
// one measurement application into the value arrays of a graph slot. Reads
// are incremental: the slot's t_SegInfo remembers how far the last read got
// and which points still wait for their third values, so a refresh of a
// running measurement reads only what arrived since, and what the file was
// then, so a value changed in place is read again.
#pragma once

#include "Mem.h"
#include "PlotraExport.h"

#include <deredi/ZoFilter.h>
#include <norax/ZoRange.h>

#include <cstdint>
#include <vector>

// Points of one segment read before the third channel held values for all of them: their third
// values are read as they come, and only they.
struct t_ThirdGap {
  int32_t m_nSegment = 0;
  int32_t m_nFirst = 0;   // array position of the segment's first value
  int32_t m_nPoints = 0;  // values of the segment in the arrays
  int32_t m_nHeld = 0;    // of these, the first ones, those with their third values
};

struct t_SegInfo {
  // Where the next read of X and Y goes on. The arrays hold every point that X and Y both hold.
  int32_t m_nLastSegment = 0;    // segment the last read ended in
  int32_t m_nSegmentValues = 0;  // values of that segment read
  int32_t m_nArrayValues = 0;    // where the next read writes
  // The file at the last read: its change and edit counts as the read began and the values of
  // its last segment (also when the curve leaves that segment out) that X and Y both hold, and
  // whether a third channel was read beside them. Only valid once read.
  bool m_bRead = false;
  uint32_t m_nChanges = 0;
  uint32_t m_nEdits = 0;
  int32_t m_nSourceValues = 0;
  bool m_bThirdRead = false;
  // The segments, in order, whose points in the arrays still lack third values.
  std::vector<t_ThirdGap> m_ThirdGaps;
  // The first array position the last read wrote, -1 when it wrote none: points shown before
  // that position may now hold other values (a new last segment, third values that came late).
  int32_t m_nFirstWritten = -1;
};

// One channel of a curve: quantity, selectors, first 32-bit number, index.
struct t_CurveChannel {
  uint16_t quantity = 0;
  uint8_t selector1 = 0;
  uint8_t selector2 = 0;
  int32_t number = 0;
  uint16_t index = 0;
};

// segmentSelection 2: only the last segment; anything else: every segment the
// file range leaves in. Every point X and Y both hold is read, and no other: a read that finds no
// such point (X of a new segment ahead of its Y) leaves the arrays as they were. The third array
// holds for each point the third value the file holds for it, or none (NaN, or no entry past its
// end); third values that come after their points were read are read at the next call, in every
// segment. A call reads what changed since the last: new points, and new third values of the
// segments that lacked some. A file whose values were changed in place since the last read is
// read from the start again. False (nothing changed) when X or Y cannot be opened.
PLOTRA_API bool LoadChannelData(uint16_t measApp, const t_CurveChannel& xChannel, Mem<double>& x,
                                bool convertX, const t_CurveChannel& yChannel, Mem<double>& y,
                                bool convertY, uint16_t segmentSelection, t_SegInfo& info,
                                ZoFilter* filter, const ZoRange* fileRange, Mem<double>& third);

// True when the channels hold nothing that the last LoadChannelData into this slot record did not
// read: the file has not changed since, or only in ways that leave these values as they were (no
// value changed in place, the last segment it read is still the last one and holds as many
// values of X and Y as it did, and every segment whose points lacked third values holds as many
// as were read). A thinned slot's record keeps that read position too, so this holds for it
// as well. False before the first read and when X or Y cannot be opened.
PLOTRA_API bool ChannelSourceUnchanged(uint16_t measApp, const t_CurveChannel& xChannel,
                                       const t_CurveChannel& yChannel, const t_SegInfo& info);

// True when arrays filled by LoadChannelData with this slot record hold the channels' values as
// stored: ChannelSourceUnchanged, and the slot is not thinned (a thinned copy shares nothing).
PLOTRA_API bool ChannelDataCurrent(uint16_t measApp, const t_CurveChannel& xChannel,
                                   const t_CurveChannel& yChannel, const t_SegInfo& info,
                                   const ZoFilter* filter);
