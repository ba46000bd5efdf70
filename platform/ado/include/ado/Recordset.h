#pragma once
// Read-only recordset over one SQL text. Rows are fetched from the driver only as far as the
// caller moves, and only a window of them around the current row is kept, so memory stays flat
// in the size of the result. Moving back out of the window, or far ahead, runs the statement
// again from that row (with OFFSET where the database has it; else from the start). A
// recordset whose connection runs another statement meanwhile lets go of its statement and
// runs it again from the next row when it is read on.
// Texts are UTF-8.
#include <deque>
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
  // True for a column the database declares no type for (SQLite): each value keeps the type
  // it was stored with, so the same text may be stored as a number in one row and as text in
  // the next.
  bool IsUntyped() const { return untyped_; }
  // True for a column declared with a numeric type: its values show as the database writes
  // numbers, so a shown text need not be the exact value stored.
  bool IsNumeric() const { return numeric_; }

 private:
  friend class Recordset;
  std::string name_;
  Variant value_;
  bool untyped_ = false;
  bool numeric_ = false;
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

  // Rows kept around the current one.
  static constexpr long kWindowRows = 256;

 private:
  using Row = std::vector<Variant>;
  HRESULT_T positionAt(long row);
  // Makes row the last fetched one (fetching forward, or running the statement again).
  HRESULT_T reach(long row);
  HRESULT_T execute(long firstRow);
  // Frees the statement, keeping the rows at hand and the place to read on from.
  void park();
  HRESULT_T fetchOne(bool& gotRow);
  const Row* rowAt(long row) const;
  void loadCurrentValues();
  HRESULT_T fail(HRESULT_T hr, const std::string& text);
  HRESULT_T noCurrentRecord();

  struct Statement;
  std::unique_ptr<Statement> stmt_;
  Connection* connection_ = nullptr;
  Fields fields_;
  std::string sql_;
  bool canOffset_ = false;  // the statement may run again from a row with LIMIT/OFFSET
  std::deque<Row> window_;  // rows windowStart_ ... windowStart_ + size - 1
  long windowStart_ = 0;
  long nextRow_ = 0;         // number of the row the next fetch delivers
  long statementStart_ = 0;  // row the running statement started at
  bool parked_ = false;      // the statement was freed; reading on runs it again from nextRow_
  long rowCount_ = -1;       // known once a fetch reached the end
  long position_ = 0;        // current row; -1 before the first, rowCount_ after the last
  std::string lastError_;
};

}  // namespace ado
