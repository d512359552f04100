#pragma once

namespace tillora {

// Makes the C library read and write numbers with a "." whatever the user's locale. The toolkit
// adopts the environment's locale when the application object is made; under a comma-decimal one
// printf would write 12.5 as "12,5", which corrupts every number in an exported workbook. Call it
// right after the application object exists.
void useCNumericLocale();

} // namespace tillora
