#pragma once

// The bundled chorale: the hymn tune Old Hundredth (Louis Bourgeois, 1551) for four-part
// choir and organ, with two verses of its words (William Kethe, 1561; Thomas Ken, 1674).

#include "engraving_examples.h"

namespace ql::test {

TExampleSong OldHundredth();

}  // namespace ql::test
