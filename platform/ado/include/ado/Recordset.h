#pragma once
// Read-only recordset over one SQL text. Rows are fetched from the driver only as far as the
// caller moves, and kept, so moving back never runs the statement again and the first rows are
// there without reading the whole result.
#include <memory>
#include <string>
#include <vector>

#include "ado/Connection.h"
#include "ado/Variant.h"

namespace ado {

enum CursorType : long {
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3
};
enum LockType : long { adLockReadOnly = 1 };
enum CommandType : long { adCmdText = 1 };
enum BookmarkStart : long { adBookmarkCurrent = 0, adBookmarkFirst = 1 };

class Field {
 public:
  const std::string& Name() const { return name_; }
  const Variant& Value() const { return value_; }

 private:
  friend class Recordset;
  std::string name_;
  Variant value_;
};

class Fields {
 public:
  long Count() const { return static_cast<long>(items_.size()); }
  // nullptr when out of range / not found (the recordset's GetField reports the error).
  const Field* Item(long index) const;
  const Field* Item(const std::string& name) const;

 private:
  friend class Recordset;
  std::vector<Field> items_;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  HRESULT_T Open(const std::string& sql, Connection& connection, CursorType cursor = adOpenKeyset,
                 LockType lock = adLockReadOnly, long options = adCmdText);
  HRESULT_T Close();
  long State() const;

  Fields& GetFields() { return fields_; }
  // Value of a field of the current row; kNoCurrentRecord at BOF/EOF, kItemNotFound for an
  // unknown name.
  HRESULT_T GetValue(const std::string& fieldName, Variant& out);
  HRESULT_T GetValue(long index, Variant& out);

  bool IsEOF();
  HRESULT_T MoveFirst();
  HRESULT_T MoveNext();
  // Moves n rows from the start (adBookmarkFirst: row n, counted from 0) or from the current row.
  HRESULT_T Move(long n, BookmarkStart start = adBookmarkCurrent);

  // Text of the last failure of this recordset (the provider's description, if any).
  const std::string& LastErrorText() const { return lastError_; }

 private:
  HRESULT_T positionAt(long row);
  bool fetchUpTo(long row, HRESULT_T& hr);
  void loadCurrentValues();
  HRESULT_T fail(HRESULT_T hr, const std::string& text);

  struct Statement;
  std::unique_ptr<Statement> stmt_;
  Connection* connection_ = nullptr;
  Fields fields_;
  std::vector<std::vector<Variant>> rows_;  // fetched so far
  bool exhausted_ = false;
  long position_ = 0;  // index into rows_; == rows_.size() once exhausted means EOF
  std::string lastError_;
};

}  // namespace ado
