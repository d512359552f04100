#include <cstdio>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

#include "provision.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The same folder the application keeps its boxes in.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return tillora::provision::run(app.arguments().mid(1), documents, out, err);
}
