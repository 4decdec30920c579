/*
 * Builds JSON text in one string and places the commas itself. Keys and values first pass through
 * BeforeValue, which looks at AfterKey, set between a key and its value, and at NeedComma, a stack
 * with one flag for each open object or array. Each Begin call needs its End call, since the End
 * calls pop that stack without a check.
 */
#include "cli/json_writer.h"

#include <cstdio>

namespace ql::cli {

void TJsonWriter::BeforeValue() {
  // A value right after its key takes no comma. In {"a":1,"b":2} the key a sets the flag, the
  // value 1 leaves it alone, and the key b finds it set and writes the comma.
  if (AfterKey) {
    AfterKey = false;
    return;
  }
  if (!NeedComma.empty()) {
    if (NeedComma.back()) Out += ',';
    NeedComma.back() = true;
  }
}

void TJsonWriter::BeginObject() {
  BeforeValue();
  Out += '{';
  NeedComma.push_back(false);
}

void TJsonWriter::EndObject() {
  NeedComma.pop_back();
  Out += '}';
}

void TJsonWriter::BeginArray() {
  BeforeValue();
  Out += '[';
  NeedComma.push_back(false);
}

void TJsonWriter::EndArray() {
  NeedComma.pop_back();
  Out += ']';
}

void TJsonWriter::Key(std::string_view key) {
  BeforeValue();
  WriteQuoted(key);
  Out += ':';
  AfterKey = true;
}

void TJsonWriter::String(std::string_view value) {
  BeforeValue();
  WriteQuoted(value);
}

void TJsonWriter::WriteQuoted(std::string_view text) {
  Out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          Out += escaped;
        } else {
          Out += c;
        }
    }
  }
  Out += '"';
}

void TJsonWriter::Int(long long value) {
  BeforeValue();
  Out += std::to_string(value);
}

void TJsonWriter::Bool(bool value) {
  BeforeValue();
  Out += value ? "true" : "false";
}

}  // namespace ql::cli
