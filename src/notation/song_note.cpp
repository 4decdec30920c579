#include "notation/song_note.h"
