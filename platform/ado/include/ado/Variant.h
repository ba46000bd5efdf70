#pragma once
// A field value as the recordset hands it out: empty, null, integer, floating point or text.
#include <cstdint>
#include <string>

namespace ado {

class Variant {
 public:
  enum class Type { Empty, Null, Int32, Int64, Double, Text };

  Variant() = default;
  static Variant null() {
    Variant v;
    v.type_ = Type::Null;
    return v;
  }
  static Variant fromInt32(std::int32_t i) {
    Variant v;
    v.type_ = Type::Int32;
    v.int_ = i;
    return v;
  }
  static Variant fromInt64(std::int64_t i) {
    Variant v;
    v.type_ = Type::Int64;
    v.int_ = i;
    return v;
  }
  static Variant fromDouble(double d) {
    Variant v;
    v.type_ = Type::Double;
    v.double_ = d;
    return v;
  }
  static Variant fromText(std::string s) {
    Variant v;
    v.type_ = Type::Text;
    v.text_ = std::move(s);
    return v;
  }

  Type type() const { return type_; }
  bool isText() const { return type_ == Type::Text; }
  bool isInt32() const { return type_ == Type::Int32; }
  bool isInteger() const { return type_ == Type::Int32 || type_ == Type::Int64; }
  std::int64_t asInt() const { return int_; }
  double asDouble() const { return double_; }
  const std::string& asText() const { return text_; }

 private:
  Type type_ = Type::Empty;
  std::int64_t int_ = 0;
  double double_ = 0;
  std::string text_;
};

}  // namespace ado
