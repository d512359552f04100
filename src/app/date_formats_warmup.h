#pragma once

namespace tillora {

// ICU reads a locale's calendar and its month and day names on the first date it formats, 5-25 ms
// here, and the first screen to show a month (the Sales tab's chip) paid it on the UI thread. A
// date formatted on a worker at start leaves them in ICU's cache, which every thread shares.
void loadDateFormatsOnWorker();

} // namespace tillora
