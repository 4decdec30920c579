#include "notation/signatures.h"
