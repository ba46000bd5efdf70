/*
 * Turns a bitmap into the bytes of a BMP file and appends them as a picture record to a channel of
 * a measurement application. The caller first gets the bytes from BmpFileBytes; an empty result
 * makes StoreGraphPicture refuse. StoreGraphPicture then finds or creates the channel, retires
 * valid pictures of the same size and appends the new one, in that order, so the new record is not
 * retired with the old ones.
 */
#include "GraphPictureStore.h"

#include "PlotraServices.h"

#include <norax/ZoNoraxMan.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint16_t kPictureQuantity = 65;
constexpr uint32_t kPictureClass = 4;
constexpr uint8_t kGraphQualifier = 1;         // the picture series uses 0
constexpr uint16_t kPictureBlockClass = 1160;  // Plotra's picture block
constexpr int32_t kPictureBMP = 4;
const char kChannelName[] = "Graph picture";

// Earlier valid pictures of the same size are marked invalid (their bytes
// are dropped when the block is next stored).
void RetireSameSize(ZoNoraxMan& norax, uint16_t app, uint16_t channel, uint16_t segment,
                    int32_t width, int32_t height) {
  // The block is owned here and freed on return, so the records pointer must not outlive it.
  std::unique_ptr<ZoDataBlockBase> block(norax.GetData(app, channel, ZoRange()));
  if (!block) return;
  const unsigned long count = block->GetEntryCount();
  const auto* records =
      reinterpret_cast<const PictureEntry*>(count ? block->GetRecordArray() : nullptr);
  if (!records) return;
  const double none = ZoNoValueDouble();
  // Writing the no-value number to an entry is what marks it invalid; entries already invalid or
  // of another size are passed over.
  for (unsigned long i = 0; i < count; ++i)
    if (records[i].valid && records[i].width == width && records[i].height == height)
      norax.SetValue(app, channel, segment, long(i), &none);
}

}  // namespace

ZoChannelId GraphPictureChannel() {
  ZoChannelId id(kPictureQuantity, 0, kPictureClass, 0, kGraphQualifier);
  id.m_Name = kChannelName;
  id.m_nMask = ZoChannelId::DefaultMask | ZoChannelId::MatchName;
  return id;
}

std::vector<uint8_t> BmpFileBytes(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
    return {};
  const int width = info.bmWidth, height = std::abs(info.bmHeight);
  // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes, and (303 + 3) &
  // ~3 gives 304.
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * uint32_t(height);
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as BMP files are read everywhere
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = pixels;
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + pixels;
  std::vector<uint8_t> bytes(file.bfSize);
  std::memcpy(bytes.data(), &file, sizeof file);
  std::memcpy(bytes.data() + sizeof file, &header, sizeof header);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO request{};
  request.bmiHeader = header;
  // GDI converts to the layout in the request, so the 32-bit top-down bitmap from Render comes out
  // as 24-bit bottom-up rows behind the 54 header bytes.
  int lines = GetDIBits(dc, bitmap, 0, UINT(height), bytes.data() + file.bfOffBits, &request,
                        DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines != height) return {};
  return bytes;
}

bool StoreGraphPicture(uint16_t app, const std::vector<uint8_t>& bmp, int32_t width,
                       int32_t height) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax || bmp.empty() || norax->GetSegmentCount(app) < 1) return false;
  const ZoChannelId id = GraphPictureChannel();
  uint16_t channel = norax->OpenChannel(app, id);
  if (!channel) channel = norax->AddChannel(app, id, kPictureBlockClass);
  // An existing channel may have another block class, which is no place for PictureEntry records.
  if (!channel || norax->GetChannelType(app, channel) != kPictureBlockClass) return false;
  uint16_t segment = norax->OpenSegment(app, 0);
  if (!segment) return false;
  RetireSameSize(*norax, app, channel, segment, width, height);
  norax->CloseSegment(app, segment);

  PictureEntry record;
  record.valid = 1;
  record.format = kPictureBMP;
  record.width = width;
  record.height = height;
  std::snprintf(record.text, sizeof record.text, "Graph %dx%d", int(width), int(height));
  // The record needs a pointer to non-const bytes, hence the copy; it has to live until
  // AppendPictures has returned.
  std::vector<uint8_t> bytes(bmp);
  record.size = uint32_t(bytes.size());
  record.data = bytes.data();
  bool stored = norax->AppendPictures(app, channel, 0, reinterpret_cast<t_picture*>(&record), 1);
  if (stored) norax->SetModified(app);
  return stored;
}
