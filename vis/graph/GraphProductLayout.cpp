/*
 * Rewrites a graph descriptor in place for the small products, or fills one from a layout file.
 * BitmapProductColour turns a value code into the colour that ApplyBitmapStyle takes, and both
 * styles strip the decorations through one shared helper. The old field values are not kept, so a
 * caller that still needs them must pass a copy.
 */
#include "GraphProductLayout.h"

#include <descriptors/ClassIds.h>
#include <descriptors/GraphDescriptor.h>
#include <rw/rwfile.h>

#include <exception>

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so red sits in the low byte and blue in the high one.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kWhite = 0xFFFFFF;

// What both small products leave out of the view's layout.
void stripDecorations(k_ZoGraphBeschFlop& d) {
  d.m_bAuxFlag = false;
  d.m_bShowLegend = false;
  d.m_bShowVersionLine = false;
  d.m_nTextFontSize = 0;
  d.m_MarginLeft = d.m_MarginTop = d.m_MarginRight = d.m_MarginBelow = 0.0f;
  d.m_nGridX = 0;
  d.m_nGridYAxis = 0;
}

}  // namespace

bool IsBitmapProductCode(uint16_t code) {
  return code == 1450 || code == 1451 || code == 1501 || code == 1502;
}

// Codes other than 1451 and 1502 give red, even those that IsBitmapProductCode rejects, so the
// code has to be tested first.
COLORREF BitmapProductColour(uint16_t code) { return code == 1451 || code == 1502 ? kBlue : kRed; }

void ApplyBitmapStyle(k_ZoGraphBeschFlop& d, COLORREF colour) {
  d.m_GraphTitle = "";
  d.m_GrafWinColor = int32_t(kWhite);
  d.m_GrafColor = int32_t(kWhite);
  stripDecorations(d);
  for (size_t c = 0; c < d.m_Curves.entries(); ++c) {
    k_Curve& curve = d.m_Curves[c];
    curve.m_Style.m_Color1 = int32_t(colour);
    curve.m_Style.m_nStyle3 = 0;
    curve.m_Style.m_nStyle4 = 4;
    curve.m_Style.m_nStyle1 = 0;
    for (k_FileDef& file : curve.m_FileDefs) {
      file.m_Style.m_Color1 = int32_t(colour);
      file.m_Style.m_Color2 = int32_t(colour);
      file.m_Style.m_nStyle1 = 0;
      file.m_Style.m_nStyle4 = 0;
      // Copies the 4 set on the curve above, so the curve's style must be written before this
      // loop.
      file.m_Style.m_nStyle5 = curve.m_Style.m_nStyle4;
    }
  }
}

void ApplyThumbnailStyle(k_ZoGraphBeschFlop& d) {
  d.m_GrafWinColor = 0;
  d.m_GrafColor = int32_t(kWhite);
  stripDecorations(d);
}

bool ReadProductLayoutFile(const char* path, k_ZoGraphBeschFlop& layout) {
  if (!path || !*path || !RWFile::Exists(path)) return false;
  try {
    RWFile file(path, "rb");
    if (!file.isValid() || file.Error() || file.IsEmpty()) return false;
    // A descriptor file begins with its class id; only a graph layout is drawn.
    unsigned short classId = 0;
    if (!file.Read(classId) || classId != descriptor_ids::GraphDescriptor) return false;
    // Restoring into a local object keeps the caller's layout unchanged when restoreGuts throws or
    // the file reports an error afterwards.
    k_ZoGraphBeschFlop read;
    read.restoreGuts(file);  // throws on a damaged record
    if (file.Error()) return false;
    layout = read;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
