// Runs the same workloads on kevra and on SQLite and prints both figures with their ratio.
//
//   kevra_bench [N] [--runs R] [--only kevra]
//
// N defaults to 100,000 bills and R to 3 (the median is reported). "--only kevra" skips SQLite,
// for profiling kevra under callgrind with a small N.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/kevra.h"

#ifndef KEVRA_BENCH_BUILD_TYPE
#define KEVRA_BENCH_BUILD_TYPE "unknown"
#endif

using Clock = std::chrono::steady_clock;
using kevra::Value;

namespace {

// ---------------------------------------------------------------------------------------------
// Data: bill-sized maps, the same for both stores.

const char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// 26 characters: 48-bit time then 80 random bits, like a ULID.
std::string ulid(uint64_t millis, std::mt19937_64 &rng) {
    std::string s(26, '0');
    for (int i = 9; i >= 0; --i) {
        s[i] = kCrockford[millis & 31];
        millis >>= 5;
    }
    for (int i = 10; i < 26; ++i) s[i] = kCrockford[rng() & 31];
    return s;
}

std::string isoDate(uint64_t millis) {
    time_t secs = static_cast<time_t>(millis / 1000);
    struct tm t;
    gmtime_r(&secs, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(millis % 1000));
    return buf;
}

double cents(double x) { return static_cast<double>(static_cast<int64_t>(x * 100 + 0.5)) / 100; }

struct Bills {
    std::vector<std::string> ids;
    std::vector<Value> values;
};

// A bill as the sales screens write it: 16 fields, three item lines of 8 fields each.
Value makeBill(const std::string &id, int64_t number, uint64_t millis, std::mt19937_64 &rng) {
    static const char *products[] = {"Espresso", "Cappuccino", "Croissant", "Water 0.5l",
                                     "Club sandwich", "Cheesecake", "Orange juice", "Bagel"};
    static const char *units[] = {"pcs", "kg", "l"};
    std::uniform_real_distribution<double> price(0.5, 25.0);
    std::vector<Value> items;
    double subtotal = 0;
    for (int i = 0; i < 3; ++i) {
        int64_t qty = 1 + static_cast<int64_t>(rng() % 4);
        double unitPrice = cents(price(rng));
        double lineTotal = cents(unitPrice * static_cast<double>(qty));
        double vat = i == 2 ? 0.07 : 0.19;
        subtotal += lineTotal;
        kevra::Map item;
        item.append("pid", Value(static_cast<int64_t>(rng() % 5000)));
        item.append("name", Value(products[rng() % 8]));
        item.append("qty", Value(qty));
        item.append("price", Value(unitPrice));
        item.append("vat", Value(vat));
        item.append("tax", Value(cents(lineTotal * vat)));
        item.append("total", Value(lineTotal));
        item.append("unit", Value(units[rng() % 3]));
        items.emplace_back(item);
    }
    double discount = (rng() % 5 == 0) ? cents(subtotal * 0.1) : 0.0;
    double tax = cents((subtotal - discount) * 0.16);
    const std::string created = isoDate(millis);
    kevra::Map bill;
    bill.append("id", Value(std::string_view(id)));
    bill.append("number", Value(number));
    bill.append("createdAt", Value(std::string_view(created)));
    bill.append("day", Value(std::string_view(created).substr(0, 10)));
    bill.append("customerId", Value(std::string_view(ulid(millis - 86'400'000ull * (rng() % 900), rng))));
    bill.append("userId", Value(static_cast<int64_t>(rng() % 12)));
    bill.append("status", Value(rng() % 10 == 0 ? "refunded" : "paid"));
    bill.append("subtotal", Value(cents(subtotal)));
    bill.append("discount", Value(discount));
    bill.append("tax", Value(tax));
    bill.append("total", Value(cents(subtotal - discount + tax)));
    bill.append("currency", Value("EUR"));
    bill.append("isPaid", Value(true));
    bill.append("note", Value());
    bill.append("items", Value::list(std::move(items)));
    bill.append("itemCount", Value(int64_t{3}));
    return Value(bill);
}

// With ids, the bills get those ids (second versions of the same bills).
Bills makeBills(size_t n, uint64_t seed, const std::vector<std::string> *ids = nullptr) {
    std::mt19937_64 rng(seed);
    Bills b;
    b.ids.reserve(n);
    b.values.reserve(n);
    uint64_t millis = 1'700'000'000'000ull;
    for (size_t i = 0; i < n; ++i) {
        millis += 1 + rng() % 120'000;
        b.ids.push_back(ids ? (*ids)[i] : ulid(millis, rng));
        b.values.push_back(makeBill(b.ids.back(), static_cast<int64_t>(i + 1), millis, rng));
    }
    return b;
}

// ---------------------------------------------------------------------------------------------
// Timing and small helpers.

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs setup (untimed) and the timed body `runs` times and gives the median seconds.
double measure(int runs, const std::function<void(int)> &setup, const std::function<void(int)> &body,
               const std::function<void(int)> &teardown = {}) {
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        if (setup) setup(r);
        auto a = Clock::now();
        body(r);
        auto b = Clock::now();
        t.push_back(seconds(a, b));
        if (teardown) teardown(r);
    }
    return median(t);
}

[[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what); }

int64_t fileSize(const QString &path) { return QFileInfo(path).size(); }

// Copies every file of one folder into another (box files only, no subfolders).
void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files)) {
        if (f.endsWith(".lock")) continue;
        if (!QFile::copy(from + "/" + f, to + "/" + f)) fail("copy failed: " + f.toStdString());
    }
}

// ---------------------------------------------------------------------------------------------
// SQLite with the same durability as kevra: WAL, no syncs, one transaction per put.

class Sqlite {
public:
    explicit Sqlite(const QString &path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) fail("sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY, v BLOB)");
        begin_ = prepare("BEGIN");
        commit_ = prepare("COMMIT");
        put_ = prepare("INSERT OR REPLACE INTO t (k, v) VALUES (?, ?)");
        get_ = prepare("SELECT v FROM t WHERE k = ?");
    }
    ~Sqlite() {
        for (sqlite3_stmt *s : {begin_, commit_, put_, get_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    void exec(const char *sql) {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = std::string(sql) + ": " + (err ? err : "?");
            sqlite3_free(err);
            fail(msg);
        }
    }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail(std::string("prepare: ") + sqlite3_errmsg(db_));
        return s;
    }
    void stepDone(sqlite3_stmt *s) {
        if (sqlite3_step(s) != SQLITE_DONE) fail(std::string("step: ") + sqlite3_errmsg(db_));
        sqlite3_reset(s);
    }
    void begin() { stepDone(begin_); }
    void commit() { stepDone(commit_); }
    void put(const std::string &k, const void *v, size_t n) {
        sqlite3_bind_text(put_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        sqlite3_bind_blob(put_, 2, v, static_cast<int>(n), SQLITE_STATIC);
        stepDone(put_);
    }
    // Calls f with the blob of the key (which stays valid only during the call).
    template <typename F>
    bool get(const std::string &k, F &&f) {
        sqlite3_bind_text(get_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        int rc = sqlite3_step(get_);
        bool found = rc == SQLITE_ROW;
        if (found) f(static_cast<const uint8_t *>(sqlite3_column_blob(get_, 0)), static_cast<size_t>(sqlite3_column_bytes(get_, 0)));
        else if (rc != SQLITE_DONE) fail(std::string("get: ") + sqlite3_errmsg(db_));
        sqlite3_reset(get_);
        return found;
    }
    template <typename F>
    size_t scan(F &&f) {
        sqlite3_stmt *s = prepare("SELECT k, v FROM t");
        size_t rows = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            f(sqlite3_column_text(s, 0), static_cast<const uint8_t *>(sqlite3_column_blob(s, 1)),
              static_cast<size_t>(sqlite3_column_bytes(s, 1)));
            ++rows;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) fail("scan");
        return rows;
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *put_ = nullptr, *get_ = nullptr;
};

// SQLite's file and its WAL, as it lies on disk.
int64_t sqliteSize(const QString &path) { return fileSize(path) + fileSize(path + "-wal"); }

// ---------------------------------------------------------------------------------------------
// Peak memory of a load, in a process of its own so nothing of this one is counted.

struct MemStatus {
    int64_t rssKb = -1, hwmKb = -1;
};

MemStatus readMemStatus() {
    MemStatus m;
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return m;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long long v;
        if (std::sscanf(line, "VmRSS: %lld kB", &v) == 1) m.rssKb = v;
        if (std::sscanf(line, "VmHWM: %lld kB", &v) == 1) m.hwmKb = v;
    }
    std::fclose(f);
    return m;
}

// The child: opens the box and writes "rssBefore hwmBefore rssAfter hwmAfter entries" to fd.
int rssChild(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int fd = std::atoi(argv[3]);
    kevra::KevraImpl engine;
    engine.init(folder);
    MemStatus before = readMemStatus();
    kevra::BoxPtr box = kevra::await(engine.openBox("bills"));
    MemStatus after = readMemStatus();
    char out[160];
    int n = std::snprintf(out, sizeof out, "%lld %lld %lld %lld %zu\n", (long long)before.rssKb, (long long)before.hwmKb,
                          (long long)after.rssKb, (long long)after.hwmKb, box->length());
    if (write(fd, out, static_cast<size_t>(n)) != n) return 1;
    kevra::await(box->close());
    return 0;
}

struct RssResult {
    MemStatus before, after;
    size_t entries = 0;
    bool ok = false;
};

// fork + exec of this program, so the child starts without this process's heap.
RssResult measureLoadRss(const QString &folder) {
    RssResult r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::string dir = folder.toStdString();
    std::string fdText = std::to_string(fds[1]);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        execl(self.c_str(), self.c_str(), "--rss-child", dir.c_str(), fdText.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[160] = {};
    ssize_t got = 0, n;
    while ((n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) got += n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long a, b, c, d;
    size_t e;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(buf, "%lld %lld %lld %lld %zu", &a, &b, &c, &d, &e) == 5) {
        r.before = {a, b};
        r.after = {c, d};
        r.entries = e;
        r.ok = true;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Output.

struct Row {
    std::string name;
    double kevraSec, sqliteSec; // median seconds; sqliteSec < 0 when skipped
    size_t ops;
};

std::string rate(size_t ops, double sec) {
    char buf[64];
    double r = static_cast<double>(ops) / sec;
    if (r >= 1e6) std::snprintf(buf, sizeof buf, "%.2f M/s", r / 1e6);
    else std::snprintf(buf, sizeof buf, "%.1f k/s", r / 1e3);
    return buf;
}

void printRow(const Row &r) {
    char ratio[32] = "-";
    char sq[64] = "-";
    if (r.sqliteSec >= 0) {
        std::snprintf(ratio, sizeof ratio, "%.2fx", r.sqliteSec / r.kevraSec);
        std::snprintf(sq, sizeof sq, "%9.1f ms %12s", r.sqliteSec * 1e3, rate(r.ops, r.sqliteSec).c_str());
    }
    std::printf("%-34s %9.1f ms %12s   %-26s %8s\n", r.name.c_str(), r.kevraSec * 1e3, rate(r.ops, r.kevraSec).c_str(), sq, ratio);
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--rss-child") == 0) return rssChild(argc, argv);

    size_t n = 100'000;
    int runs = 3;
    bool withSqlite = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) withSqlite = std::strcmp(argv[++i], "kevra") != 0;
        else if (std::atoll(argv[i]) > 0) n = static_cast<size_t>(std::atoll(argv[i]));
        else {
            std::fprintf(stderr, "usage: %s [N] [--runs R] [--only kevra]\n", argv[0]);
            return 2;
        }
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(QDir::tempPath() + "/kevra_bench-XXXXXX");
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString root = tmp.path();

    try {
        kevra::KevraImpl registry; // the encoder's and decoder's adapters, as in the store
        const Bills bills = makeBills(n, 1);
        const Bills rewrites = makeBills(n, 2, &bills.ids); // second versions for the compaction workload
        {
            size_t total = 0;
            kevra::BinaryWriterImpl w(registry);
            for (const Value &v : bills.values) {
                w.clear();
                w.write(v);
                total += w.size();
            }
            std::printf("kevra_bench: %zu bills, %.0f bytes encoded on average, median of %d runs, build %s\n", n,
                        static_cast<double>(total) / static_cast<double>(n), runs, KEVRA_BENCH_BUILD_TYPE);
        }
        std::printf("SQLite %s: WAL, synchronous=OFF, one transaction per put; kevra: no fsync either\n\n", sqlite3_libversion());

        std::vector<Row> rows;
        int folderNo = 0;
        auto freshFolder = [&] { return root + "/" + QString::number(++folderNo); };

        // kevra puts. The box of the last awaited-puts run is kept for the load, get and RSS workloads.
        QString loadFolder;
        auto kevraPuts = [&](bool awaitEach) {
            QString folder;
            std::unique_ptr<kevra::KevraImpl> engine;
            kevra::BoxPtr box;
            return measure(
                runs,
                [&](int) {
                    folder = freshFolder();
                    engine = std::make_unique<kevra::KevraImpl>();
                    engine->init(folder);
                    box = kevra::await(engine->openBox("bills"));
                },
                [&](int) {
                    if (awaitEach) {
                        for (size_t i = 0; i < n; ++i) kevra::await(box->put(kevra::Key(bills.ids[i]), bills.values[i]));
                    } else {
                        std::vector<QFuture<void>> pending;
                        pending.reserve(n);
                        for (size_t i = 0; i < n; ++i) pending.push_back(box->put(kevra::Key(bills.ids[i]), bills.values[i]));
                        for (auto &f : pending) kevra::await(f);
                    }
                },
                [&](int) {
                    kevra::await(box->close());
                    box.reset();
                    engine.reset();
                    loadFolder = folder;
                });
        };
        QString sqlitePath;
        auto sqlitePuts = [&] {
            std::unique_ptr<Sqlite> db;
            return measure(
                runs,
                [&](int) {
                    sqlitePath = freshFolder() + ".sqlite";
                    db = std::make_unique<Sqlite>(sqlitePath);
                },
                [&](int) {
                    kevra::BinaryWriterImpl w(registry);
                    for (size_t i = 0; i < n; ++i) {
                        w.clear();
                        w.write(bills.values[i]);
                        db->begin();
                        db->put(bills.ids[i], w.data(), w.size());
                        db->commit();
                    }
                },
                [&](int) { db.reset(); });
        };

        // 1 and 2.
        double k1 = kevraPuts(false);
        double s1 = withSqlite ? sqlitePuts() : -1;
        rows.push_back({"1 put x N, issued then awaited", k1, s1, n});
        double k2 = kevraPuts(true);
        double s2 = withSqlite ? sqlitePuts() : -1;
        rows.push_back({"2 put x N, each awaited", k2, s2, n});
        const QString boxFile = loadFolder + "/bills.kevra";
        const int64_t boxBytes = fileSize(boxFile);
        const int64_t sqliteBytes = withSqlite ? sqliteSize(sqlitePath) : 0;

        // 3. Full load: a fresh engine opens the box; SQLite reads and decodes every row (and drops it).
        std::unique_ptr<kevra::KevraImpl> loadEngine;
        kevra::BoxPtr loaded;
        double k3 = measure(
            runs,
            [&](int) {
                if (loaded) kevra::await(loaded->close());
                loaded.reset();
                loadEngine = std::make_unique<kevra::KevraImpl>();
                loadEngine->init(loadFolder);
            },
            [&](int) { loaded = kevra::await(loadEngine->openBox("bills")); });
        if (loaded->length() != n) fail("loaded box has " + std::to_string(loaded->length()) + " entries");
        double s3 = -1;
        std::unique_ptr<Sqlite> db;
        if (withSqlite) {
            db = std::make_unique<Sqlite>(sqlitePath);
            size_t decoded = 0;
            s3 = measure(runs, {}, [&](int) {
                decoded = 0;
                db->scan([&](const unsigned char *, const uint8_t *v, size_t len) {
                    kevra::BinaryReaderImpl r(v, len, registry);
                    decoded += r.read().isMap();
                });
            });
            if (decoded != n) fail("sqlite scan decoded " + std::to_string(decoded) + " maps");
        }
        rows.push_back({"3 open / full scan of N entries", k3, s3, n});

        // 3b. Like for like: open and build every value, against SQLite's scan building every value.
        // Both keep the values in a vector, dropped outside the timing.
        std::vector<Value> kept;
        double k3b = measure(
            runs,
            [&](int) {
                kept.clear();
                kept.shrink_to_fit();
                if (loaded) kevra::await(loaded->close());
                loaded.reset();
                loadEngine = std::make_unique<kevra::KevraImpl>();
                loadEngine->init(loadFolder);
            },
            [&](int) {
                loaded = kevra::await(loadEngine->openBox("bills"));
                kept = loaded->values();
            });
        if (kept.size() != n || !kept.front().isMap() || !kept.back().isMap())
            fail("kevra read " + std::to_string(kept.size()) + " values");
        double s3b = -1;
        if (withSqlite) {
            s3b = measure(
                runs,
                [&](int) {
                    kept.clear();
                    kept.shrink_to_fit();
                },
                [&](int) {
                    kept.reserve(n);
                    db->scan([&](const unsigned char *, const uint8_t *v, size_t len) {
                        kevra::BinaryReaderImpl r(v, len, registry);
                        kept.push_back(r.read());
                    });
                });
            if (kept.size() != n || !kept.front().isMap()) fail("sqlite scan read " + std::to_string(kept.size()) + " values");
        }
        kept.clear();
        kept.shrink_to_fit();
        rows.push_back({"3b open + read every value", k3b, s3b, n});

        // 4. Random gets, the same key sequence for both.
        std::vector<size_t> order(n);
        {
            std::mt19937_64 rng(3);
            for (auto &i : order) i = rng() % n;
        }
        std::vector<kevra::Key> keys;
        keys.reserve(n);
        for (const auto &id : bills.ids) keys.emplace_back(id);
        size_t found = 0;
        double k4 = measure(runs, {}, [&](int) {
            found = 0;
            for (size_t i : order) found += loaded->get(keys[i]).isMap();
        });
        if (found != n) fail("kevra get missed keys");
        double s4 = -1;
        if (withSqlite) {
            s4 = measure(runs, {}, [&](int) {
                found = 0;
                for (size_t i : order) {
                    db->get(bills.ids[i], [&](const uint8_t *v, size_t len) {
                        kevra::BinaryReaderImpl r(v, len, registry);
                        found += r.read().isMap();
                    });
                }
            });
            if (found != n) fail("sqlite get missed keys");
        }
        rows.push_back({"4 random get x N", k4, s4, n});
        kevra::await(loaded->close());
        loaded.reset();
        loadEngine.reset();
        db.reset();

        // RSS of the load, in a child process.
        RssResult rss = measureLoadRss(loadFolder);

        // 5. Compaction of a box whose file holds every key twice. The file is the first versions'
        // box file followed by the second versions' one (frames are self-contained), so no
        // automatic compaction runs while it is made.
        const QString gcSource = root + "/gc-source";
        {
            QString first = root + "/gc-first", second = root + "/gc-second";
            for (auto [folder, data] : {std::pair{first, &bills}, std::pair{second, &rewrites}}) {
                kevra::KevraImpl e;
                e.init(folder);
                kevra::BoxPtr b = kevra::await(e.openBox("bills"));
                std::vector<std::pair<kevra::Key, Value>> entries;
                entries.reserve(n);
                for (size_t i = 0; i < n; ++i) entries.emplace_back(kevra::Key(data->ids[i]), data->values[i]);
                kevra::await(b->putAll(entries));
                kevra::await(b->close());
            }
            QDir().mkpath(gcSource);
            QFile out(gcSource + "/bills.kevra");
            if (!out.open(QIODevice::WriteOnly)) fail("cannot write the compaction source");
            for (const QString &folder : {first, second}) {
                QFile in(folder + "/bills.kevra");
                if (!in.open(QIODevice::ReadOnly)) fail("cannot read " + folder.toStdString());
                out.write(in.readAll());
            }
        }
        double k5, s5 = -1;
        int64_t gcBefore = 0, gcAfter = 0;
        {
            std::unique_ptr<kevra::KevraImpl> engine;
            kevra::BoxPtr box;
            k5 = measure(
                runs,
                [&](int) {
                    QString folder = freshFolder();
                    copyFolder(gcSource, folder);
                    engine = std::make_unique<kevra::KevraImpl>();
                    engine->init(folder);
                    box = kevra::await(engine->openBox("bills"));
                    gcBefore = fileSize(box->path());
                    // A recovery would have cut the file back to the first half.
                    if (gcBefore != fileSize(gcSource + "/bills.kevra")) fail("compaction source was not loaded whole");
                },
                [&](int) { kevra::await(box->compact()); },
                [&](int) {
                    gcAfter = fileSize(box->path());
                    if (box->length() != n) fail("compacted box lost entries");
                    kevra::await(box->close());
                    box.reset();
                    engine.reset();
                });
        }
        int64_t sqGcBefore = 0, sqGcAfter = 0;
        if (withSqlite) {
            std::unique_ptr<Sqlite> gdb;
            QString path;
            s5 = measure(
                runs,
                [&](int) {
                    path = freshFolder() + ".sqlite";
                    gdb = std::make_unique<Sqlite>(path);
                    kevra::BinaryWriterImpl w(registry);
                    for (const Bills *data : {&bills, &rewrites}) {
                        gdb->begin();
                        for (size_t i = 0; i < n; ++i) {
                            w.clear();
                            w.write(data->values[i]);
                            gdb->put(bills.ids[i], w.data(), w.size());
                        }
                        gdb->commit();
                    }
                    gdb->exec("PRAGMA wal_checkpoint(TRUNCATE)");
                    sqGcBefore = sqliteSize(path);
                },
                [&](int) {
                    gdb->exec("VACUUM");
                    gdb->exec("PRAGMA wal_checkpoint(TRUNCATE)");
                },
                [&](int) {
                    sqGcAfter = sqliteSize(path);
                    gdb.reset();
                });
        }
        rows.push_back({"5 compact (N live of 2N frames)", k5, s5, n});

        // Table.
        std::printf("%-34s %25s   %-26s %8s\n", ("workload, N = " + std::to_string(n)).c_str(), "kevra: time         rate",
                    "SQLite: time         rate", "ratio");
        std::printf("%s\n", std::string(100, '-').c_str());
        for (const Row &r : rows) printRow(r);
        std::printf("%s\n", std::string(100, '-').c_str());
        std::printf("ratio = kevra throughput / SQLite throughput (SQLite time / kevra time); higher is better for kevra.\n");
        std::printf("3: SQLite = SELECT k, v FROM t, every value decoded and dropped; kevra = openBox on a fresh engine\n   (every frame checked as it would decode; values are built on first read).\n");
        std::printf("3b: kevra = openBox on a fresh engine, then box->values(); SQLite = SELECT k, v FROM t with every\n    value decoded; both keep all N values in a vector (like for like).\n");
        std::printf("4: SQLite = prepared SELECT v FROM t WHERE k=? plus decode; kevra = box->get(key).\n");
        std::printf("5: kevra = box->compact() on %.1f MB holding every key twice -> %.1f MB;\n", gcBefore / 1e6, gcAfter / 1e6);
        if (withSqlite)
            std::printf("   SQLite = VACUUM + wal_checkpoint(TRUNCATE) after the same 2N writes, %.1f MB -> %.1f MB.\n", sqGcBefore / 1e6, sqGcAfter / 1e6);
        std::printf("files after N puts: kevra %.1f MB", boxBytes / 1e6);
        if (withSqlite) std::printf(", SQLite %.1f MB (db + WAL)", sqliteBytes / 1e6);
        std::printf("\n\n");

        double rssRatio = -1;
        if (rss.ok) {
            rssRatio = static_cast<double>(rss.after.rssKb) * 1024.0 / static_cast<double>(boxBytes);
            std::printf("load in a child process (%zu entries, file %.1f MB):\n", rss.entries, boxBytes / 1e6);
            std::printf("  VmRSS before %.1f MB, after %.1f MB (+%.1f MB); VmHWM before %.1f MB, after %.1f MB\n",
                        rss.before.rssKb / 1024.0, rss.after.rssKb / 1024.0, (rss.after.rssKb - rss.before.rssKb) / 1024.0,
                        rss.before.hwmKb / 1024.0, rss.after.hwmKb / 1024.0);
            std::printf("  RSS after load / file size = %.2f (growth only: %.2f; peak: %.2f)\n\n", rssRatio,
                        (rss.after.rssKb - rss.before.rssKb) * 1024.0 / static_cast<double>(boxBytes),
                        rss.after.hwmKb * 1024.0 / static_cast<double>(boxBytes));
        } else {
            std::printf("load RSS: the child process failed\n\n");
        }

        auto target = [](const char *what, bool measured, bool pass, const std::string &detail) {
            std::printf("%-44s %-5s %s\n", what, !measured ? "n/a" : pass ? "PASS" : "MISS", detail.c_str());
        };
        auto ratioText = [](double k, double s) {
            if (s < 0) return std::string();
            char b[48];
            std::snprintf(b, sizeof b, "(%.2fx)", s / k);
            return std::string(b);
        };
        target("target: puts issued then awaited >= 2x SQLite", withSqlite, s1 / k1 >= 2, ratioText(k1, s1));
        target("target: puts each awaited >= 2x SQLite", withSqlite, s2 / k2 >= 2, ratioText(k2, s2));
        target("target: load >= 1x SQLite full scan", withSqlite, s3 / k3 >= 1, ratioText(k3, s3));
        if (withSqlite) std::printf("%-44s %s\n", "open + read every value, kevra vs SQLite", ratioText(k3b, s3b).c_str());
        target("target: get >= 10x SQLite", withSqlite, s4 / k4 >= 10, ratioText(k4, s4));
        char rb[48];
        std::snprintf(rb, sizeof rb, "(%.2fx file size)", rssRatio);
        target("target: RSS after load <= 3x file size", rss.ok, rssRatio <= 3, rb);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kevra_bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
