// CMemSource: the bytes of one encoded picture in memory, read by a decoder.
// The source only borrows the bytes; they must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>

class CMemSource {
 public:
  CMemSource(const void* data, size_t size)
      : m_pData(static_cast<const uint8_t*>(data)), m_nSize(data ? size : 0) {}

  const uint8_t* GetData() const { return m_pData; }
  size_t GetSize() const { return m_nSize; }

 private:
  const uint8_t* m_pData;
  size_t m_nSize;
};
