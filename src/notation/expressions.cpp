#include "notation/expressions.h"
