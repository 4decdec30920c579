#include "notation/name_lists.h"
