#include "db/archived_figures.h"

#include <algorithm>
#include <map>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/loaded_bytes.h"
#include "kevra/box/box_impl.h"
#include "kevra/box/kevra_impl.h"
#include "models/bill_vat.h"

namespace tillora {

namespace {

// A month file: magic, count, then per bill id, creation ms, total, vat, gross and, from "TFG3" on,
// the offset and length of the bill's frame in the archive file.
constexpr quint32 kMagicWithoutPlaces = 0x54464732; // "TFG2"
constexpr quint32 kMagic = 0x54464733;              // "TFG3"
// Part of the stamp, so figures of an older layout never match and the archive is read instead.
// Files without frame places still give right figures, so they keep the stamp's layout.
constexpr char kLayout[] = "2";
// Frames of a month closer than this are read in one go.
constexpr qint64 kReadGap = 256 * 1024;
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
        if (magic != kMagic && magic != kMagicWithoutPlaces)
            throw std::runtime_error("archived figures of " + m.toString(Qt::ISODate).toStdString() + " unreadable");
        out.reserve(out.size() + count);
        for (quint32 i = 0; i < count; ++i) {
            ArchivedSale s;
            qint64 ms = 0;
            in >> s.id >> ms >> s.total >> s.vat >> s.gross;
            if (magic == kMagic) in >> s.frameOffset >> s.frameLength;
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
    // The frames' places come from the box's own index; a box of another kind gives none.
    auto *stored = dynamic_cast<kevra::BoxBaseImpl *>(&archive);
    const auto place = [stored](ArchivedSale &sale, const Value &v) {
        if (!stored) return;
        const kevra::FramePtr f = stored->keystore().get(kevra::Key(sale.id));
        // Only the frame that holds this very value: a bill stored under another key has none.
        if (!f || f->deleted || f->offset < 0 || !f->length || !v.payloadIdentity() ||
            f->value().payloadIdentity() != v.payloadIdentity())
            return;
        sale.frameOffset = f->offset;
        sale.frameLength = quint32(*f->length);
    };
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
        ArchivedSale sale{b.id, b.createdAt, b.subtotal() + b.totalTax() - b.totalDiscount(), vat.vat, vat.gross};
        place(sale, v);
        months[m].push_back(std::move(sale));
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
        for (const ArchivedSale &s : sales)
            out << s.id << qint64(s.createdAt.toMSecsSinceEpoch()) << s.total << s.vat << s.gross << s.frameOffset << s.frameLength;
        if (!writeFile(monthPath(month), bytes)) throw std::runtime_error("archived figures not written");
    }
    if (!writeFile(QDir(folder()).filePath(QStringLiteral("stamp")), stampNow().toLatin1()))
        throw std::runtime_error("archived figures not stamped");
}

std::vector<QDate> ArchivedFigures::monthsWithoutPlaces() const {
    std::vector<QDate> out;
    for (const QString &name : QDir(folder()).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
        QFile file(QDir(folder()).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QDataStream in(&file);
        quint32 magic = 0;
        in >> magic;
        const QDate month = QDate::fromString(name.chopped(4) + QStringLiteral("-01"), Qt::ISODate);
        if (magic != kMagic && month.isValid()) out.push_back(month);
    }
    return out;
}

std::optional<StoredBills> ArchivedFigures::storedBillsOf(const std::vector<ArchivedSale> &sales) const {
    for (const ArchivedSale &s : sales)
        if (s.frameOffset < 0 || s.frameLength < 8) return std::nullopt;
    if (sales.empty()) return StoredBills(std::vector<kevra::FramePtr>{});
    QFile file(archivePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 fileSize = file.size();
    std::vector<size_t> byPlace(sales.size());
    for (size_t i = 0; i < byPlace.size(); ++i) byPlace[i] = i;
    std::sort(byPlace.begin(), byPlace.end(), [&](size_t a, size_t b) { return sales[a].frameOffset < sales[b].frameOffset; });
    const kevra::TypeRegistryImpl &registry = DB::engine();
    std::vector<kevra::FramePtr> frames(sales.size());
    // Frames lying near each other are read together, each run of them into one buffer.
    for (size_t first = 0; first < byPlace.size();) {
        const qint64 start = sales[byPlace[first]].frameOffset;
        qint64 end = start + sales[byPlace[first]].frameLength;
        size_t last = first + 1;
        for (; last < byPlace.size(); ++last) {
            const ArchivedSale &s = sales[byPlace[last]];
            if (s.frameOffset > end + kReadGap) break;
            end = std::max(end, s.frameOffset + qint64(s.frameLength));
        }
        if (end > fileSize || !file.seek(start)) return std::nullopt;
        auto bytes = std::make_shared<kevra::LoadedBytes>(size_t(end - start));
        if (file.read(reinterpret_cast<char *>(bytes->data()), end - start) != end - start) return std::nullopt;
        auto source = std::make_shared<const kevra::FrameSource>(bytes, registry);
        kevra::BinaryReaderImpl reader(bytes->data(), bytes->size(), registry);
        for (size_t k = first; k < last; ++k) {
            const ArchivedSale &s = sales[byPlace[k]];
            reader.seek(size_t(s.frameOffset - start));
            kevra::FramePtr frame;
            try {
                frame = reader.readEncodedFrame(s.frameOffset, source);
            } catch (const std::exception &) {
                return std::nullopt; // intact, but not a value this program wrote
            }
            if (!frame || frame->deleted || frame->key != kevra::Key(s.id) || frame->length != qint64(s.frameLength))
                return std::nullopt;
            frames[byPlace[k]] = std::move(frame);
        }
        first = last;
    }
    return StoredBills(std::move(frames));
}

StoredBills::StoredBills(std::vector<Value> values) : values_(std::make_shared<const std::vector<Value>>(std::move(values))) {}

StoredBills::StoredBills(std::vector<kevra::FramePtr> frames)
    : frames_(std::make_shared<const std::vector<kevra::FramePtr>>(std::move(frames))) {}

size_t StoredBills::size() const { return values_ ? values_->size() : frames_ ? frames_->size() : 0; }

Value StoredBills::value(size_t i) const {
    if (values_) return values_->at(i);
    if (!frames_) throw std::out_of_range("no stored bill " + std::to_string(i));
    return frames_->at(i)->decodedCopy();
}

} // namespace tillora
