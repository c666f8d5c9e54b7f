#include "platform/core/Time.h"

// The clock lives in the header (an inline variable); this file keeps the library's
// list of sources as it was.
