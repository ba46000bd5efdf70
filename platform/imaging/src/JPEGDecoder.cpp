// JPEG through libjpeg: decompression from a memory source into a 24-bit
// bottom-up DIB. libjpeg reports errors by longjmp out of the library.
#include <imaging/Decoders.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void OnMessage(j_common_ptr, int) {}

}  // namespace

bool CJPEGDecoder::MakeBmp(const CMemSource& source, CWinBmp& bmp) {
  bmp.Assign({});
  if (!source.GetData() || source.GetSize() < 4) return false;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  // Nothing with a destructor lives between setjmp and a longjmp back here.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    bmp.Assign({});
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, source.GetData(), static_cast<unsigned long>(source.GetSize()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
      info.jpeg_color_space != JCS_RGB) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (!bmp.Create(int(info.output_width), int(info.output_height), 24)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = bmp.GetLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}
