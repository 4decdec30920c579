#pragma once

namespace ql {}  // namespace ql
