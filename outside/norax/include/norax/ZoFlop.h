// ZoFlop: collectable base of persisted objects of the data library, with an
// error handler named "ZoFlop".
//
// Base part, written by saveGuts: the object's class id (isA) as u16, nothing
// more. restoreGuts reads nothing: the reader of a whole file consumes the
// class id before it calls restoreGuts. binaryStoreSize = 2 + CurrentDataSize().
#pragma once

#include <norax/NoraxApi.h>

#include <deredi/ZoErrorHandler.h>
#include <rw/collect.h>

class NORAX_API ZoFlop : public RWCollectable, public ZoErrorHandler {
 public:
  static constexpr RWspace BasePartSize = 2;

  ZoFlop();
  ZoFlop(const ZoFlop& other);
  ZoFlop& operator=(const ZoFlop& other);
  ~ZoFlop() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWFile& file) const override;
  void saveGuts(RWvostream& stream) const override;

  // Data access of flops that carry a data buffer. The base carries none:
  // each of these records an error under its own name and returns 0.
  virtual void* CopyData(const void* source, unsigned long size);
  virtual void* GetDataPtr();
  virtual unsigned long SetData(const void* data, unsigned long size);
  virtual unsigned long GetDataSize() const;
  virtual unsigned long GetDataType() const;
  virtual bool ClearData();
  virtual bool IsDataValid() const;
  // Bytes that a subclass's saveGuts writes after the base part; 0 here.
  virtual RWspace CurrentDataSize() const;
  // Notices around storing; nothing here.
  virtual void BeforeSave();
  virtual void AfterRestore();
};
