#include "db/archived_figures.h"

#include <map>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "models/bill_vat.h"

namespace tillora {

namespace {

constexpr quint32 kMagic = 0x54464732; // "TFG2"
// Part of the stamp, so figures of an older layout never match and the archive is read instead.
constexpr char kLayout[] = "2";
QDate firstOf(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// The creation month of a stored bill from its "createdAt" text, or none when it is not in that form.
std::optional<QDate> monthOfText(const std::optional<Value> &created) {
    if (!created || !created->isString()) return std::nullopt;
    const std::string_view t = created->utf8();
    if (t.size() < 7 || t[4] != '-') return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int year = QString::fromLatin1(t.data(), 4).toInt(&ok1);
    const int month = QString::fromLatin1(t.data() + 5, 2).toInt(&ok2);
    if (!ok1 || !ok2 || month < 1 || month > 12) return std::nullopt;
    return QDate(year, month, 1);
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

ArchivedFigures ArchivedFigures::current() { return ArchivedFigures(DB::engine().homePath().value_or(QString())); }

ArchivedFigures::ArchivedFigures(QString home) : home_(std::move(home)) {}

QString ArchivedFigures::archivePath() const {
    return QDir(home_).filePath(QString::fromLatin1(SalesArchiver::kArchiveBoxName).toLower() + QStringLiteral(".kevra"));
}

QString ArchivedFigures::folder() const { return QDir(home_).filePath(QStringLiteral("olderSalesFigures")); }

QString ArchivedFigures::monthPath(const QDate &month) const {
    return QDir(folder()).filePath(QStringLiteral("%1-%2.dat").arg(month.year()).arg(month.month(), 2, 10, QChar('0')));
}

QString ArchivedFigures::stampNow() const {
    const QFileInfo info(archivePath());
    if (!info.exists()) return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kLayout)).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

bool ArchivedFigures::isCurrent() const {
    if (home_.isEmpty()) return false;
    QFile stamp(QDir(folder()).filePath(QStringLiteral("stamp")));
    if (!stamp.open(QIODevice::ReadOnly)) return !QFileInfo::exists(archivePath());
    return QString::fromLatin1(stamp.readAll()) == stampNow();
}

std::vector<ArchivedSale> ArchivedFigures::salesOfMonths(const QDate &from, const QDate &to) const {
    std::vector<ArchivedSale> out;
    for (QDate m = firstOf(from); m <= to; m = m.addMonths(1)) {
        QFile file(monthPath(m));
        if (!file.open(QIODevice::ReadOnly)) continue; // a month without archived bills
        QDataStream in(&file);
        quint32 magic = 0, count = 0;
        in >> magic >> count;
        if (magic != kMagic) throw std::runtime_error("archived figures of " + m.toString(Qt::ISODate).toStdString() + " unreadable");
        out.reserve(out.size() + count);
        for (quint32 i = 0; i < count; ++i) {
            ArchivedSale s;
            qint64 ms = 0;
            in >> s.id >> ms >> s.total >> s.vat >> s.gross;
            s.createdAt = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
            out.push_back(std::move(s));
        }
        if (in.status() != QDataStream::Ok)
            throw std::runtime_error("archived figures of " + m.toString(Qt::ISODate).toStdString() + " cut short");
    }
    return out;
}

ArchivedFigures::Formed ArchivedFigures::form(kevra::Box &archive, const std::optional<std::vector<QDate>> &onlyMonths) {
    Formed formed;
    formed.everything = !onlyMonths;
    std::map<QDate, std::vector<ArchivedSale>> months;
    std::vector<Value> values;
    if (onlyMonths) {
        for (const QDate &m : *onlyMonths) months[firstOf(m)];
        values = archive.valuesWhere("createdAt", [&](const std::optional<Value> &created) {
            // A text with a zone can fall in a neighbouring local month; the exact pick follows.
            const auto m = monthOfText(created);
            return !m || months.count(*m) || months.count(m->addMonths(1)) || months.count(m->addMonths(-1));
        });
    } else {
        values = archive.values();
    }
    for (const Value &v : values) {
        const BillModel b = BillDB::readBill(v);
        // The month of the local day, as readers' month windows are.
        const QDate m = firstOf(b.createdAt.toLocalTime().date());
        if (onlyMonths && !months.count(m)) continue;
        const BillVat vat = billVatOf(b);
        months[m].push_back({b.id, b.createdAt, b.subtotal() + b.totalTax() - b.totalDiscount(), vat.vat, vat.gross});
    }
    for (auto &[m, sales] : months) formed.months.emplace_back(m, std::move(sales));
    return formed;
}

void ArchivedFigures::write(const Formed &formed) const {
    QDir().mkpath(folder());
    QFile::remove(QDir(folder()).filePath(QStringLiteral("stamp")));
    if (formed.everything)
        for (const QString &name : QDir(folder()).entryList({QStringLiteral("*.dat")}, QDir::Files)) QFile::remove(QDir(folder()).filePath(name));
    for (const auto &[month, sales] : formed.months) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << kMagic << quint32(sales.size());
        for (const ArchivedSale &s : sales) out << s.id << qint64(s.createdAt.toMSecsSinceEpoch()) << s.total << s.vat << s.gross;
        if (!writeFile(monthPath(month), bytes)) throw std::runtime_error("archived figures not written");
    }
    if (!writeFile(QDir(folder()).filePath(QStringLiteral("stamp")), stampNow().toLatin1()))
        throw std::runtime_error("archived figures not stamped");
}

} // namespace tillora
