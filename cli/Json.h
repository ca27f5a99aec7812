#pragma once
// A small streaming JSON writer for the CLI's machine-readable output.
#include <string>
#include <vector>

namespace zanit::cli {

class TJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(const std::string& k);
  void String(const std::string& utf8);
  void Number(long long v);
  void Number(double v);
  void Bool(bool v);
  void Null();
  const std::string& Text() const { return out_; }

 private:
  void Separate();
  std::string out_;
  std::vector<bool> first_;  // per open container: no element yet
  bool afterKey_ = false;
};

std::string JsonEscape(const std::string& utf8);

}  // namespace zanit::cli
