// Position-layout files: the styles of one file position of every curve.
//
// Layout (little-endian, no padding):
//   u16 version (1, ignored when read), i32 count, count x 19-byte t_linedef.
// A reader takes the file defaults for bytes the file lacks.
#include <rw/wholefile.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ViewAccessState.h"
#include "descriptors/DescriptorExports.h"
#include "descriptors/GraphDescriptor.h"

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool validIndex(std::int32_t fileIndex) { return fileIndex >= 0 && fileIndex < kFileDefCount; }
}  // namespace

extern "C" {

std::int32_t WINAPI VISSavePosLayout(std::int32_t fileIndex, std::uint16_t visHandle,
                                     const char* path) {
  if (!validIndex(fileIndex) || path == nullptr) return 0;
  try {
    const ViewDefinitionAccess& access = CurrentViewDefinitionAccess();
    k_ZoGraphBeschFlop copy(nullptr);
    if (!access.getDefinition || !access.getDefinition(visHandle, &copy)) return 0;
    // Written beside the file and put in its place whole, or not at all.
    rw::WholeFile out(path);
    if (!out.ok()) return 0;
    const std::uint16_t version = 1;
    const std::int32_t count = static_cast<std::int32_t>(copy.m_Curves.entries());
    bool ok = out.Write(&version, 2) && out.Write(&count, 4);
    for (std::int32_t i = 0; ok && i < count; ++i) {
      const t_linedef& style = copy.m_Curves(i).m_FileDefs[fileIndex].m_Style;
      ok = out.Write(&style, sizeof style);
    }
    return ok && out.Commit() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

std::int32_t WINAPI VISLoadPosLayout(std::int32_t fileIndex, k_ZoGraphBeschFlop* descriptor,
                                     const char* path) {
  if (!validIndex(fileIndex) || descriptor == nullptr || path == nullptr) return 0;
  try {
    FilePtr file(std::fopen(path, "rb"));
    if (!file) return 0;
    std::uint16_t version = 0;
    (void)std::fread(&version, 2, 1, file.get());
    std::int32_t count = 0;
    if (std::fread(&count, 4, 1, file.get()) != 1) count = 0;
    const std::size_t curves = descriptor->m_Curves.entries();
    std::size_t n = static_cast<std::uint32_t>(count);
    if (n > curves) n = curves;
    for (std::size_t i = 0; i < n; ++i) {
      t_linedef style = FileLineDefaults();
      unsigned char bytes[sizeof style];
      std::memcpy(bytes, &style, sizeof style);
      (void)std::fread(bytes, 1, sizeof bytes, file.get());
      std::memcpy(&style, bytes, sizeof style);
      descriptor->m_Curves(i).m_FileDefs[fileIndex].m_Style = style;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
