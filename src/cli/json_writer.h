#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ql::cli {

// Writes one JSON value in order, member by member; the caller keeps objects and arrays
// balanced. Strings must already be UTF-8.
class TJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view value);
  void Int(long long value);
  void Bool(bool value);

  const std::string& Text() const { return Out; }

 private:
  void BeforeValue();
  void WriteQuoted(std::string_view text);

  std::string Out;
  std::vector<bool> NeedComma;  // one per open object or array
  bool AfterKey = false;
};

}  // namespace ql::cli
