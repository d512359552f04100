// Reads one workbook the way the import does (whole, or only its header row for the column
// preview) and prints the outcome and the process's peak resident memory, as JSON: a process of
// its own, so that the peak is the read's and not that of whatever ran before it.
#include <sys/resource.h>

#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "services/xlsx/workbook_reader.h"

namespace {
// The process's peak resident memory, from its own address space: ru_maxrss outlives exec, so in a
// process started by a larger one it gives the starter's peak.
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tillora_xlsx_probe whole|header FILE\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const long before = peakKiB();
    QString outcome;
    try {
        if (mode == QLatin1String("header")) {
            const tillora::xlsx::HeaderRow header = tillora::xlsx::readHeaderRowFile(path);
            QStringList texts;
            for (const tillora::xlsx::Cell &c : header.cells) texts << c.text.left(20);
            outcome = QStringLiteral("header: ") + texts.join(u'|');
        } else {
            const tillora::xlsx::Workbook book = tillora::xlsx::readWorkbookFile(path);
            size_t cells = 0;
            for (const auto &sheet : book.sheets) cells += sheet.cellCount();
            outcome = QStringLiteral("read: %1 sheets, %2 cells").arg(book.sheets.size()).arg(cells);
        }
    } catch (const tillora::xlsx::XlsxError &e) {
        outcome = QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    const QJsonObject out{{"outcome", outcome}, {"startKiB", qint64(before)}, {"peakKiB", qint64(peakKiB())}};
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
