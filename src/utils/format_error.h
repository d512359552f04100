#pragma once

#include "kevra/error.h"

namespace tillora {

// Text that does not have the form a reader expects (a date-time, a number): the same error the
// store raises for malformed text.
using FormatError = kevra::FormatError;

} // namespace tillora
