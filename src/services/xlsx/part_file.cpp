#include "services/xlsx/part_file.h"

#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tillora::xlsx {

namespace {

const QString kMarker = QStringLiteral(".tillora-");

QString randomLetters() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < 6; ++i) out += QChar(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    return out;
}

} // namespace

PartFile::PartFile(const QString &folder, const QString &fileName) {
    const QDir dir(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_.setFileName(dir.filePath(QStringLiteral(".") + fileName + kMarker + randomLetters()));
        // A new file, never one that is there: its mode is 0666 less the umask.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        if (file_.exists()) continue;
        throw std::runtime_error(QStringLiteral("Cannot write to %1: %2").arg(folder, file_.errorString()).toStdString());
    }
    if (!file_.isOpen()) throw std::runtime_error(QStringLiteral("Cannot write to %1").arg(folder).toStdString());
    path_ = file_.fileName();
    // Held until the file is renamed or removed; a killed process lets go of it.
    ::flock(file_.handle(), LOCK_EX);
}

PartFile::~PartFile() {
    if (!kept_) QFile::remove(path_);
    file_.close();
}

void removeLeftoverParts(const QString &folder) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tillora-[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral(".*") + kMarker + QStringLiteral("*")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // A save still writing holds the lock. One that has just created its file and not yet
        // locked it could lose it here; that window is a few instructions wide.
        struct stat opened {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace tillora::xlsx
