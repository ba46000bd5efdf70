#pragma once
// A field value as the recordset hands it out: empty, null, integer, floating point or text.
#include <cstdint>
#include <cstdio>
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
  static Variant fromDouble(double d, std::string text = {}) {
    Variant v;
    v.type_ = Type::Double;
    v.double_ = d;
    v.text_ = std::move(text);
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
  bool isNumber() const { return isInteger() || type_ == Type::Double; }
  // The value as text: a text unchanged, a number as the database wrote it (or in decimal),
  // empty for null and empty.
  std::string displayText() const {
    switch (type_) {
      case Type::Text:
        return text_;
      case Type::Int32:
      case Type::Int64:
        return std::to_string(int_);
      case Type::Double: {
        if (!text_.empty()) return text_;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g", double_);
        return buffer;
      }
      default:
        return {};
    }
  }

 private:
  Type type_ = Type::Empty;
  std::int64_t int_ = 0;
  double double_ = 0;
  std::string text_;
};

}  // namespace ado
