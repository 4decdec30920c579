#pragma once

#include <string>
#include <string_view>

namespace ql {

// Song-file text is Windows-1252; people see UTF-8.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace ql
