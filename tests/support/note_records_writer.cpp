#include "note_records_writer.h"
