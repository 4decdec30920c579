/*
 * Walks one staff's notes once, checking each against the note before it and against the latest
 * end of its key; without NDEBUG, a failure aborts.
 */
#include "import/readable/note_invariants.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace ql {

bool NotesAreSettled(const std::vector<TFileNote>& notes, const char*& problem) {
  std::array<int, 128> soundingUntil;
  soundingUntil.fill(INT_MIN);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const TFileNote& note = notes[i];
    if (i > 0) {
      const TFileNote& before = notes[i - 1];
      // Equal starts need strictly rising keys, so a doubled key fails here.
      if (before.Start > note.Start || (before.Start == note.Start && before.Key >= note.Key)) {
        problem = "not sorted by start and key";
        return false;
      }
    }
    if (note.End <= note.Start) {
      problem = "a note without length";
      return false;
    }
    int& until = soundingUntil[static_cast<std::size_t>(note.Key & 0x7F)];
    // Touching is allowed: after an end at 96, the same key may start at 96 but not at 95.
    if (until > note.Start) {
      problem = "a key struck again while it sounds";
      return false;
    }
    until = note.End;
  }
  return true;
}

void CheckSettledNotes([[maybe_unused]] const std::vector<TFileNote>& notes,
                       [[maybe_unused]] const char* stage) {
#ifndef NDEBUG
  const char* problem = nullptr;
  // A false result has always set problem, so the print below never gets null.
  if (NotesAreSettled(notes, problem)) return;
  std::fprintf(stderr, "readable conversion, after %s: %s\n", stage, problem);
  std::abort();
#endif
}

}  // namespace ql
