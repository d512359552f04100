#include "db/archived_figures.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "kevra/engine.h"
#include "kevra/future.h"
#include "kevra/parallel.h"
#include "models/bill_vat.h"
#include "utils/date_text.h"
#include "utils/read_error.h"

namespace tillora {

namespace {

// A month file: magic, the count of bills and the count of those that wander (see ArchivedSale),
// then per bill its id, creation text (UTF-8), whether it wanders, total, vat, gross and the offset
// and length of its frame in the archive file.
constexpr quint32 kMagic = 0x54464734; // "TFG4"
// Part of the stamp, so figures of an older layout never match and the archive is read instead
// (until the next run forms them again).
constexpr char kLayout[] = "3";
// Only the owner reads and writes the figures, as the box files beside them.
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolderMode = kFileMode | QFileDevice::ExeOwner;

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
    // Set on the new file itself: a replaced file would otherwise lend it its own mode.
    if (!file.setPermissions(kFileMode)) return false;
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
    const QDate first = firstOf(from), last = firstOf(to);
    std::vector<ArchivedSale> out;
    int filesUsed = 0;
    // A month's wandering bills may be kept in the file of the month before or after.
    for (QDate m = first.addMonths(-1); m <= last.addMonths(1); m = m.addMonths(1)) {
        const bool inRange = m >= first && m <= last;
        const QString what = QStringLiteral("the archived figures of ") + m.toString(QStringLiteral("yyyy-MM"));
        const auto failed = [&what](const char *how) {
            return ReadFailure({ReadErrorKind::damaged, what, QString::fromLatin1(how)});
        };
        QFile file(monthPath(m));
        if (!file.exists()) continue; // a month without archived bills
        // A file that is there but cannot be read is no month without bills.
        if (!file.open(QIODevice::ReadOnly)) throw ReadFailure({ReadErrorKind::unreadable, what, file.errorString()});
        QDataStream in(&file);
        quint32 magic = 0, count = 0, wandering = 0;
        in >> magic >> count >> wandering;
        if (magic != kMagic) throw failed("they are not archived figures");
        if (!inRange && wandering == 0) continue;
        const size_t before = out.size();
        if (inRange) out.reserve(out.size() + count);
        for (quint32 i = 0; i < count; ++i) {
            ArchivedSale s;
            QByteArray text;
            quint8 wanders = 0;
            in >> s.id >> text >> wanders >> s.total >> s.vat >> s.gross >> s.frameOffset >> s.frameLength;
            if (in.status() != QDataStream::Ok) throw failed("the file is cut short");
            s.wanders = wanders != 0;
            if (!inRange && !s.wanders) continue;
            s.createdText = QString::fromUtf8(text);
            try {
                s.createdAt = parseDateTimeText(s.createdText).time;
            } catch (const std::exception &) {
                throw failed("a sale's time does not read");
            }
            if (s.wanders) {
                const QDate local = firstOf(s.createdAt.toLocalTime().date());
                if (local < first || local > last) continue;
            }
            out.push_back(std::move(s));
        }
        if (in.status() != QDataStream::Ok) throw failed("the file is cut short");
        if (out.size() > before) ++filesUsed;
    }
    // The archive's key order across months (its keys are the bills' ids), as a read of it lists them.
    if (filesUsed > 1)
        std::stable_sort(out.begin(), out.end(), [](const ArchivedSale &a, const ArchivedSale &b) { return a.id < b.id; });
    return out;
}

FiledSale ArchivedFigures::fileSale(const Value &stored) {
    const BillModel b = BillDB::readBill(stored);
    const std::optional<Value> created = stored.isMap() ? std::optional<Value>(stored.toMap().value(Value("createdAt"))) : std::nullopt;
    const BillVat vat = billVatOf(b);
    FiledSale f;
    f.sale = ArchivedSale{b.id, b.createdAt, {}, false, b.subtotal() + b.totalTax() - b.totalDiscount(), vat.vat, vat.gross};
    f.sale.createdText = created && created->isString() ? created->toString() : dateTimeToText(b.createdAt, b.createdAtMicrosecond);
    const bool zoned = b.createdAt.timeSpec() != Qt::LocalTime;
    const std::optional<std::string_view> day = zoned ? std::nullopt : storedCalendarDay(created);
    const QDate textDay = day ? QDate::fromString(QString::fromLatin1(day->data(), qsizetype(day->size())), Qt::ISODate) : QDate();
    if (textDay.isValid()) {
        f.month = firstOf(textDay);
        // A reading in a gap of this zone can move past midnight.
        f.sale.wanders = b.createdAt.date() != textDay;
    } else {
        f.month = firstOf(b.createdAt.toUTC().date());
        f.sale.wanders = true;
    }
    return f;
}

ArchivedFigures::Gathered ArchivedFigures::gather(kevra::Box &archive, const std::optional<std::vector<QDate>> &onlyMonths) {
    return Gathered{onlyMonths, archive.placedValues()};
}

ArchivedFigures::Formed ArchivedFigures::form(kevra::Box &archive, const std::optional<std::vector<QDate>> &onlyMonths,
                                              const KnownSales *known) {
    return form(gather(archive, onlyMonths), known);
}

namespace {

// The stored bills to form figures of: every one taken, or those whose creation text may lie in
// one of the months (a text with a zone is kept by its UTC month; the exact pick follows).
std::vector<size_t> billsToForm(const kevra::DetachedValues &taken, const std::optional<std::vector<QDate>> &onlyMonths) {
    std::vector<size_t> picked;
    if (!onlyMonths) {
        picked.resize(taken.size());
        for (size_t i = 0; i < picked.size(); ++i) picked[i] = i;
        return picked;
    }
    std::set<QDate> months;
    for (const QDate &m : *onlyMonths) months.insert(firstOf(m));
    std::vector<char> kept(taken.size());
    kevra::runShares(kevra::sharesFor(kept.size(), 4096), kept.size(), [&](unsigned, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const auto m = monthOfText(taken.field(i, "createdAt"));
            kept[i] = !m || months.count(*m) || months.count(m->addMonths(1)) || months.count(m->addMonths(-1));
        }
    });
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i]) picked.push_back(i);
    return picked;
}

// Where the frame holding this very value lies: only a bill stored under its own id has a place
// (a bill stored under another key has the place of its id's frame only when that frame holds
// this very value). The id is read from the stored map without reading the bill.
class PlaceFinder {
public:
    explicit PlaceFinder(const kevra::DetachedValues &taken) : taken_(taken) {}

    std::optional<kevra::FramePlace> operator()(size_t i, const Value &v) {
        const Value id = v.isMap() ? v.toMap().value(Value("id")) : Value();
        if (!id.isString() || !v.payloadIdentity()) return std::nullopt;
        const kevra::Key key(id.toString());
        if (taken_.key(i) == key) return taken_.place(i);
        if (!byKey_) {
            byKey_.emplace();
            byKey_->reserve(taken_.size());
            for (size_t k = 0; k < taken_.size(); ++k) byKey_->emplace(taken_.key(k), k);
        }
        const auto it = byKey_->find(key);
        if (it == byKey_->end() || taken_.value(it->second).payloadIdentity() != v.payloadIdentity()) return std::nullopt;
        return taken_.place(it->second);
    }

private:
    const kevra::DetachedValues &taken_;
    std::optional<std::unordered_map<kevra::Key, size_t, kevra::KeyHash>> byKey_;
};

} // namespace

ArchivedFigures::Formed ArchivedFigures::form(const Gathered &gathered, const KnownSales *known) {
    Formed formed;
    formed.everything = !gathered.onlyMonths;
    std::map<QDate, std::vector<ArchivedSale>> months;
    if (gathered.onlyMonths)
        for (const QDate &m : *gathered.onlyMonths) months[firstOf(m)];
    const kevra::DetachedValues &taken = *gathered.taken;
    const std::vector<size_t> picked = billsToForm(taken, gathered.onlyMonths);
    // Reading a bill is most of the work: the ones not read yet are read on several threads.
    std::vector<Value> values(picked.size());
    std::vector<std::optional<FiledSale>> filed(picked.size());
    kevra::runShares(kevra::sharesFor(picked.size(), 512), picked.size(), [&](unsigned, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            values[k] = taken.value(picked[k]);
            if (const FiledSale *f = known ? known->find(values[k]) : nullptr)
                filed[k] = *f;
            else
                filed[k] = fileSale(values[k]);
        }
    });
    PlaceFinder placeOf(taken);
    for (size_t k = 0; k < picked.size(); ++k) {
        FiledSale &f = *filed[k];
        if (gathered.onlyMonths && !months.count(f.month)) continue;
        if (const auto at = placeOf(picked[k], values[k])) {
            f.sale.frameOffset = at->offset;
            f.sale.frameLength = at->length;
        }
        months[f.month].push_back(std::move(f.sale));
    }
    for (auto &[m, sales] : months) formed.months.emplace_back(m, std::move(sales));
    return formed;
}

void ArchivedFigures::write(const Formed &formed) const {
    const QDir dir(folder());
    QDir().mkpath(folder());
    // Also mends a folder and month files that earlier versions left readable by everyone.
    if (!QFile::setPermissions(folder(), kFolderMode)) throw std::runtime_error("archived figures' folder not made private");
    QFile::remove(dir.filePath(QStringLiteral("stamp")));
    const QStringList existing = dir.entryList({QStringLiteral("*.dat")}, QDir::Files);
    for (const QString &name : existing) {
        if (formed.everything)
            QFile::remove(dir.filePath(name));
        else
            QFile::setPermissions(dir.filePath(name), kFileMode);
    }
    for (const auto &[month, sales] : formed.months) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        const auto wandering = std::count_if(sales.begin(), sales.end(), [](const ArchivedSale &s) { return s.wanders; });
        out << kMagic << quint32(sales.size()) << quint32(wandering);
        for (const ArchivedSale &s : sales)
            out << s.id << s.createdText.toUtf8() << quint8(s.wanders ? 1 : 0) << s.total << s.vat << s.gross << s.frameOffset << s.frameLength;
        if (!writeFile(monthPath(month), bytes)) throw std::runtime_error("archived figures not written");
    }
    if (!writeFile(dir.filePath(QStringLiteral("stamp")), stampNow().toLatin1()))
        throw std::runtime_error("archived figures not stamped");
}

void ArchivedFigures::remove() const {
    if (home_.isEmpty()) return;
    QDir dir(folder());
    if (dir.exists() && !dir.removeRecursively()) throw std::runtime_error("archived figures not deleted");
}

QFuture<std::optional<StoredBills>> ArchivedFigures::storedBillsOf(const std::vector<ArchivedSale> &sales) {
    std::vector<std::pair<kevra::Key, kevra::FramePlace>> places;
    places.reserve(sales.size());
    for (const ArchivedSale &s : sales) {
        if (s.frameOffset < 0 || s.frameLength == 0) return kevra::readyFuture(std::optional<StoredBills>());
        places.emplace_back(kevra::Key(s.id), kevra::FramePlace{s.frameOffset, s.frameLength});
    }
    if (sales.empty()) return kevra::readyFuture(std::optional<StoredBills>(StoredBills(std::vector<Value>{})));
    kevra::Completion<std::optional<StoredBills>> done;
    kevra::whenFinished(DB::engine().readFrames(QString::fromLatin1(SalesArchiver::kArchiveBoxName), std::move(places)),
                        QCoreApplication::instance(), [done](QFuture<kevra::FramesRead> f) {
                            std::optional<StoredBills> out;
                            try {
                                kevra::FramesRead read = f.result();
                                if (read.outcome == kevra::FramesRead::Outcome::Read)
                                    out = StoredBills(std::move(read.values));
                                else
                                    qDebug().noquote() << "Archived bills read through the archive box:" << read.detail;
                            } catch (const std::exception &e) {
                                qDebug().noquote() << "Archived bills read through the archive box:" << e.what();
                            }
                            done.succeed(std::move(out));
                        });
    return done.future();
}

StoredBills::StoredBills(std::vector<Value> values) : values_(std::make_shared<const std::vector<Value>>(std::move(values))) {}

StoredBills::StoredBills(std::shared_ptr<const kevra::DetachedValues> encoded) : encoded_(std::move(encoded)) {}

size_t StoredBills::size() const { return values_ ? values_->size() : encoded_ ? encoded_->size() : 0; }

Value StoredBills::value(size_t i) const {
    if (values_) return values_->at(i);
    if (!encoded_ || i >= encoded_->size()) throw std::out_of_range("no stored bill " + std::to_string(i));
    return encoded_->value(i);
}

} // namespace tillora
