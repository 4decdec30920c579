#include "signature_records_writer.h"
