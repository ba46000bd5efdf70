// Metafile, bitmap and clipboard products of the graph view. Most products draw a hidden
// temporary copy of the view (GraphProductSupport.h) so that the window on the screen is not
// disturbed; the current products draw the view's own frame. Each product holds the view's data
// lock, since the direct exports run them on the host's thread while the worker drives the view,
// and puts the descriptor's font sizes back whatever happens.
#include "VisGraph2D.h"

#include "GraphProductLayout.h"
#include "GraphProductSupport.h"
#include "GraphWin2D.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>
#include <owl/clipboard.h>
#include <owl/metafile.h>

#include <cstring>

namespace {

constexpr const char* kExportCaption = "Grafik ";

HMETAFILE standardHandle(const WGMetaFileRecord* record) {
  return record ? static_cast<HMETAFILE>(record->metafile) : nullptr;
}

// The enhanced metafile of a record, null when the record says it does not exist; the record's
// block is freed either way.
HENHMETAFILE takeEnhanced(WGMetaFileRecord* record) {
  if (!record) return nullptr;
  HENHMETAFILE result =
      record->enhancedExists ? static_cast<HENHMETAFILE>(record->metafile) : nullptr;
  FreeMetaFileRecord(record);
  return result;
}

// The view's picture object, replaced by one that owns `handle`: each product's metafile goes
// with the picture that the next product or the view's end deletes.
void replaceMetaFile(k_VisGraph2D& view, HMETAFILE handle) {
  delete view.m_pMetaFile;
  view.m_pMetaFile = handle ? new TMetaFilePict(handle, AutoDelete) : nullptr;
}

// The current products draw the view's own frame with the export settings.
bool prepareCurrentProduct(k_VisGraph2D& view) {
  k_ZoGraphBeschFlop* d = view.GraphData();
  k_GraphWin2D* frame = view.GraphWin();
  if (!view.m_pVisObjekt || !frame || !d) return false;
  // The view itself is not rebuilt here, so its fonts are only reduced for the hand-over and
  // come back at once: the next rebuild of the view must not show smaller fonts.
  GraphFontSizes sizes(d);
  sizes.Reduce();
  view.SetNewData(d);
  ApplyExportFrameSettings(*d, *frame);
  return true;
}

}  // namespace

TMetaFilePict* k_VisGraph2D::GetMetaFilePtr() {
  if (!m_pVisObjekt) return nullptr;
  {
    GraphDataLock lock(*this);  // released before the box below
    GraphFontSizes sizes(GraphData());
    TemporaryGraph temp(*this, kExportCaption);
    BuildForExport(*this, temp, sizes);
    WGMetaFileRecord* record = temp.Frame() ? temp.Frame()->GetMetaFileRecord() : nullptr;
    replaceMetaFile(*this, standardHandle(record));
    FreeMetaFileRecord(record);
  }
  if (!m_pMetaFile) MessageBoxA(nullptr, "kein MetafilePointer", "", MB_OK);
  return m_pMetaFile;
}

HENHMETAFILE k_VisGraph2D::GetEnhMetaFileA() {
  if (!m_pVisObjekt) return nullptr;
  GraphDataLock lock(*this);
  GraphFontSizes sizes(GraphData());
  TemporaryGraph temp(*this, kExportCaption);
  BuildForExport(*this, temp, sizes);
  return takeEnhanced(temp.Frame() ? temp.Frame()->GetEnhMetaFileRecord() : nullptr);
}

bool k_VisGraph2D::SaveGraphFile(const char* path, uint16_t code) {
  if (!m_pVisObjekt) return false;
  GraphDataLock lock(*this);
  GraphFontSizes sizes(GraphData());
  TemporaryGraph temp(*this, kExportCaption);
  // The version line moves down in the files of these codes.
  temp->m_bLowVersionLine = code == 1453 || code == 1454;
  BuildForExport(*this, temp, sizes);
  temp->m_bLowVersionLine = false;
  k_GraphWin2D* frame = temp.Frame();
  if (!path || (code != 1453 && code != 1454)) return true;  // nothing to write
  // The host must learn when its file was not written.
  if (!frame) return false;
  return code == 1453 ? frame->SavePageEnhMetaFile(path) : frame->SavePageMetaFile(path);
}

TMetaFilePict* k_VisGraph2D::GetCurrentMetaFilePtr() {
  if (!m_pVisObjekt) return nullptr;
  GraphDataLock lock(*this);
  if (!prepareCurrentProduct(*this)) return nullptr;
  WGMetaFileRecord* record = m_pGraphWin->GetMetaFileRecord();
  replaceMetaFile(*this, standardHandle(record));
  FreeMetaFileRecord(record);
  return m_pMetaFile;
}

TMetaFilePict* k_VisGraph2D::GetCurrentMetaFileObject(int index) {
  if (index != 0 && index != 1) return nullptr;
  GraphDataLock lock(*this);
  if (!prepareCurrentProduct(*this)) return nullptr;
  // The charting library's record goes to the caller as it is (the exported interface hands
  // it on under this type).
  WGMetaFileRecord* record =
      index == 0 ? m_pGraphWin->GetMetaFileRecord() : m_pGraphWin->GetEnhMetaFileRecord();
  return reinterpret_cast<TMetaFilePict*>(record);
}

HENHMETAFILE k_VisGraph2D::GetCurrentEnhMetaFile() {
  GraphDataLock lock(*this);
  if (!prepareCurrentProduct(*this)) return nullptr;
  return takeEnhanced(m_pGraphWin->GetEnhMetaFileRecord());
}

bool k_VisGraph2D::CopyToClipboard(TClipboard& clipboard) {
  if (!m_pVisObjekt || !m_pGraphWin) return false;
  GraphDataLock lock(*this);
  WGMetaFileRecord* record = m_pGraphWin->GetMetaFileRecord();
  HMETAFILE handle = standardHandle(record);
  FreeMetaFileRecord(record);
  if (!handle) return false;
  // The clipboard gets a copy; this picture and its handle go at once.
  TMetaFilePict picture(handle, AutoDelete);
  picture.SetMappingMode(MM_ANISOTROPIC);
  picture.SetSize(TSize(0, 0));
  picture.ToClipboard(clipboard);
  return true;
}

WGMetaFileRecord* k_VisGraph2D::MakeGraphMetaFile(uint16_t code) {
  GraphDataLock lock(*this);
  TemporaryGraph temp(*this, "");
  k_ZoGraphBeschFlop fromFile;
  if (ReadProductLayoutFile(m_szLayoutFile, fromFile))
    temp->SetNewData(&fromFile);
  else
    temp->SetNewData(GraphData());

  bool bitmap = IsBitmapProductCode(code);
  if (bitmap) {
    temp->m_bShowMarkers = false;
    if (k_ZoGraphBeschFlop* own = temp->GraphData())
      ApplyBitmapStyle(*own, BitmapProductColour(code));
    temp.Place(0, 0, 200, 100);
  } else {
    temp.PlaceLike(*this);
  }
  temp->Init();
  if (bitmap) temp.Place(0, 0, 200, 100);  // the frame places itself when it opens
  temp->UpdateVisObj();
  temp.Paint();
  WGMetaFileRecord* record = temp.Frame() ? temp.Frame()->GetEnhMetaFileRecord2() : nullptr;
  // The record holds an enhanced metafile, which the view's picture object (a standard
  // metafile) cannot wrap: that object stays as it is.
  return record;
}

WGMetaFileRecord* k_VisGraph2D::MakeThumbnailMetaFile() {
  GraphDataLock lock(*this);
  TemporaryGraph temp(*this, "");
  temp->SetNewData(GraphData());
  if (k_ZoGraphBeschFlop* own = temp->GraphData()) ApplyThumbnailStyle(*own);
  temp->Init();
  temp.Place(0, 0, 200, 100);
  temp->UpdateVisObj();
  temp.Paint();
  WGMetaFileRecord* record = temp.Frame() ? temp.Frame()->GetMetaFileRecord2() : nullptr;
  // The record and its metafile go to the caller; the picture keeps a copy of its own.
  HMETAFILE handle = standardHandle(record);
  replaceMetaFile(*this, handle ? CopyMetaFileA(handle, nullptr) : nullptr);
  return record;
}
