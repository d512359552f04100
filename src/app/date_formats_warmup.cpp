#include "app/date_formats_warmup.h"

#include <QDateTime>
#include <QThreadPool>

#include "utils/date_pattern.h"

namespace tillora {

void loadDateFormatsOnWorker() {
    QThreadPool::globalInstance()->start([] {
        try {
            (void)formatPattern(QDateTime::currentDateTime(), QStringLiteral("EEEE, d MMMM y"));
        } catch (...) {
            // A date that cannot be formatted here fails where a screen formats it, and says so there.
        }
    });
}

} // namespace tillora
