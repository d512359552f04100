/*
 * Switches only the C library's numeric category to "C".
 */
#include "app/numeric_locale.h"

#include <clocale>

namespace tillora {

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace tillora
