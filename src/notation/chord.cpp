#include "notation/chord.h"
