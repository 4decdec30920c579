#pragma once

#include <memory>

namespace ql {

class TMusicScore;

// What the window shows while no song is open: one empty staff under the program's name.
std::unique_ptr<TMusicScore> MakeDefaultScore();

}  // namespace ql
