#pragma once

#include "song_writer.h"

namespace ql::test {}  // namespace ql::test
