/*
 * Builds JSON text in one string as the caller walks its data. Separate() runs before keys and
 * values and uses the first_ stack to decide on a comma, while afterKey_ suppresses the comma
 * between a key and its value. Each End call must match an open Begin, since it pops that stack.
 */
#include "Json.h"

#include <cmath>
#include <cstdio>

namespace zanit::cli {

std::string JsonEscape(const std::string& s) {
  std::string o = "\"";
  // Unsigned, so UTF-8 bytes from 0x80 up pass through unchanged instead of comparing as negative
  // and being escaped.
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          o += b;
        } else {
          o += static_cast<char>(c);
        }
    }
  }
  return o + "\"";
}

void TJsonWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void TJsonWriter::BeginObject() { Separate(); out_ += '{'; first_.push_back(true); }
void TJsonWriter::EndObject() { out_ += '}'; first_.pop_back(); }
void TJsonWriter::BeginArray() { Separate(); out_ += '['; first_.push_back(true); }
void TJsonWriter::EndArray() { out_ += ']'; first_.pop_back(); }
void TJsonWriter::Key(const std::string& k) {
  Separate();
  out_ += JsonEscape(k);
  out_ += ':';
  afterKey_ = true;
}
void TJsonWriter::String(const std::string& s) { Separate(); out_ += JsonEscape(s); }
void TJsonWriter::Number(long long v) { Separate(); out_ += std::to_string(v); }
void TJsonWriter::Number(double v) {
  Separate();
  // JSON has no NaN or infinity. Finite values keep six significant digits: 1234567.0 becomes
  // 1.23457e+06.
  if (!std::isfinite(v)) { out_ += "null"; return; }
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  out_ += b;
}
void TJsonWriter::Bool(bool v) { Separate(); out_ += v ? "true" : "false"; }
void TJsonWriter::Null() { Separate(); out_ += "null"; }

}  // namespace zanit::cli
