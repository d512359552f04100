// Runs the same workloads on kevra and on SQLite and prints both figures with their ratio.
//
//   kevra_bench [N] [--runs R] [--only kevra]
//
// N defaults to 100,000 bills and R to 3 (the median is reported). "--only kevra" skips SQLite,
// for profiling kevra with a small N. Every read starts from a freshly opened box or a fresh SQLite
// connection; "cold" gets come right after opening, "warm" ones after every value was read once.
// Memory is measured in child processes. Pin the cores (taskset) for figures to compare.

#include <malloc.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/binary/crc32.h"
#include "kevra/binary/key_strings.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/huge_blocks.h"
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

struct Bill {
    std::string id;
    Value value;
};

// The bills of makeBills(n, 1), one at a time.
template <typename F> void eachBill(size_t n, F &&f) {
    std::mt19937_64 rng(1);
    uint64_t millis = 1'700'000'000'000ull;
    for (size_t i = 0; i < n; ++i) {
        millis += 1 + rng() % 120'000;
        Bill b;
        b.id = ulid(millis, rng);
        b.value = makeBill(b.id, static_cast<int64_t>(i + 1), millis, rng);
        f(b);
    }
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
        // Each run starts as a program's first read does: what the run before let go is freed
        // (some of it on workers) and given back to the system, on either side: none of the
        // store's large blocks are kept, and the heap that SQLite's rows and page cache were
        // decoded into before is trimmed (else it alone would find its memory ready).
        QThreadPool::globalInstance()->waitForDone();
        kevra::detail::dropKeptHugeBlocks();
        malloc_trim(0);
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
// SQLite with the same durability as kevra: WAL, no syncs, one transaction per put. With cacheBytes,
// a page cache of that size and the file mapped into memory, as kevra holds its whole file.

class Sqlite {
public:
    explicit Sqlite(const QString &path, int64_t cacheBytes = 0) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) fail("sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=OFF");
        if (cacheBytes > 0) {
            exec(("PRAGMA cache_size=-" + std::to_string(cacheBytes / 1024 + 1)).c_str());
            exec(("PRAGMA mmap_size=" + std::to_string(cacheBytes)).c_str());
        }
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

// A stored value decoded into kevra's values, as kevra's get decodes it: the blob is SQLite's only
// during its step, so the decoder works on it there. One table of map layouts serves a whole
// workload, as kevra's own decoding keeps one.
Value decodeBlob(const kevra::TypeRegistryImpl &registry, kevra::KeyStrings &layouts, const uint8_t *v, size_t len) {
    kevra::BinaryReaderImpl r(v, len, registry, &layouts);
    return r.read();
}

// SQLite reading every row and keeping every value, as values() hands them out.
void sqliteReadAll(Sqlite &db, const kevra::TypeRegistryImpl &registry, std::vector<Value> &kept, size_t n) {
    kept.reserve(n);
    kevra::KeyStrings layouts;
    db.scan([&](const unsigned char *, const uint8_t *v, size_t len) { kept.push_back(decodeBlob(registry, layouts, v, len)); });
}

// Puts of N bills, one transaction each, into a fresh SQLite file; the WAL is then checkpointed
// so that every row is in the file a later reader maps.
void sqlitePutAll(const QString &path, const kevra::TypeRegistryImpl &registry, const Bills &bills) {
    Sqlite db(path);
    kevra::BinaryWriterImpl w(registry);
    for (size_t i = 0; i < bills.ids.size(); ++i) {
        w.clear();
        w.write(bills.values[i]);
        db.begin();
        db.put(bills.ids[i], w.data(), w.size());
        db.commit();
    }
}

// ---------------------------------------------------------------------------------------------
// Memory, in a process of its own so nothing of this one is counted.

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

// The child: `--mem-child WHAT PATH FD [ARG]` does WHAT and writes "rssBefore rssAfter hwmAfter ms"
// to FD, ms being what WHAT took. WHAT is one of
//   kevra-open     open the box in folder PATH;
//   kevra-read     open it and read every value (values() kept);
//   sqlite-read    read and decode every row of the SQLite file PATH (values kept); ARG: cache bytes;
//   kevra-puts     put ARG bills into a fresh box in folder PATH, each issued, then all awaited;
//   sqlite-puts    the same puts into a fresh SQLite file PATH.
// Each bill of the puts is made just before its put and dropped after it: what stays is what the
// store holds of them.
int memChild(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const std::string what = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    const int fd = std::atoi(argv[4]);
    const int64_t arg = argc > 5 ? std::atoll(argv[5]) : 0;
    kevra::KevraImpl engine;
    std::vector<Value> kept;
    kevra::BoxPtr box;
    std::unique_ptr<Sqlite> db;
    const MemStatus before = readMemStatus();
    const auto started = std::chrono::steady_clock::now();
    if (what == "kevra-open" || what == "kevra-read" || what == "kevra-puts") {
        engine.init(path);
        box = kevra::await(engine.openBox("bills"));
        if (what == "kevra-read") kept = box->values();
        if (what == "kevra-puts") {
            std::vector<QFuture<void>> pending;
            pending.reserve(static_cast<size_t>(arg));
            eachBill(static_cast<size_t>(arg), [&](const Bill &b) { pending.push_back(box->put(kevra::Key(b.id), b.value)); });
            for (auto &f : pending) kevra::await(f);
        }
    } else if (what == "sqlite-read") {
        db = std::make_unique<Sqlite>(path, arg);
        sqliteReadAll(*db, engine, kept, 0);
    } else if (what == "sqlite-puts") {
        db = std::make_unique<Sqlite>(path);
        kevra::BinaryWriterImpl w(engine);
        eachBill(static_cast<size_t>(arg), [&](const Bill &b) {
            w.clear();
            w.write(b.value);
            db->begin();
            db->put(b.id, w.data(), w.size());
            db->commit();
        });
    } else {
        return 2;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const MemStatus after = readMemStatus();
    char out[160];
    const int n = std::snprintf(out, sizeof out, "%lld %lld %lld %.3f\n", static_cast<long long>(before.rssKb),
                                static_cast<long long>(after.rssKb), static_cast<long long>(after.hwmKb), ms);
    if (write(fd, out, static_cast<size_t>(n)) != n) return 1;
    if (box) kevra::await(box->close());
    return 0;
}

struct MemResult {
    double beforeMb = -1, afterMb = -1, peakMb = -1; // medians of the runs
    double ms = -1;                                  // what the child's work took, median
    bool ok() const { return afterMb >= 0; }
};

// fork + exec of this program, `runs` times, so each child starts without this process's heap.
MemResult measureMemory(int runs, const std::string &what, const QString &path, int64_t arg = 0) {
    std::vector<double> before, after, peak, ms;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const std::string p = path.toStdString(), fdText = std::to_string(fds[1]), argText = std::to_string(arg);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            execl(self.c_str(), self.c_str(), "--mem-child", what.c_str(), p.c_str(), fdText.c_str(), argText.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[160] = {};
        ssize_t got = 0, n;
        while ((n = read(fds[0], buf + got, sizeof buf - 1 - static_cast<size_t>(got))) > 0) got += n;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        long long a, b, c;
        double t = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(buf, "%lld %lld %lld %lf", &a, &b, &c, &t) != 4) return {};
        before.push_back(a / 1024.0);
        after.push_back(b / 1024.0);
        peak.push_back(c / 1024.0);
        ms.push_back(t);
    }
    return {median(before), median(after), median(peak), median(ms)};
}

// ---------------------------------------------------------------------------------------------
// Output.

// One workload on kevra and on its peer (the same work, comparable resources).
struct Row {
    std::string name;     // what kevra's figure times
    double kevraSec;      // median seconds
    std::string peerName; // what the peer's figure times
    double peerSec;       // median seconds; < 0 when not run
    size_t ops;
};

std::string rate(size_t ops, double sec) {
    char buf[64];
    double r = static_cast<double>(ops) / sec;
    if (r >= 1e6) std::snprintf(buf, sizeof buf, "%.2f M/s", r / 1e6);
    else std::snprintf(buf, sizeof buf, "%.1f k/s", r / 1e3);
    return buf;
}

std::string ratioText(double kevraSec, double peerSec) {
    if (peerSec < 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.2fx", peerSec / kevraSec);
    return b;
}

void printRow(const Row &r) {
    char peer[64] = "-";
    if (r.peerSec >= 0) std::snprintf(peer, sizeof peer, "%9.1f ms", r.peerSec * 1e3);
    std::printf("%-40s %9.1f ms %11s | %-40s %12s %8s\n", r.name.c_str(), r.kevraSec * 1e3, rate(r.ops, r.kevraSec).c_str(),
                r.peerName.c_str(), peer, ratioText(r.kevraSec, r.peerSec).c_str());
}

int allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    return CPU_COUNT(&set);
}

std::string loadAverage() {
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly)) return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? (parts[0] + " " + parts[1] + " " + parts[2]).toStdString() : "?";
}

// The machine's floor for "open + read every value": the file read into memory and every frame's
// CRC checked, nothing decoded. The buffer is laid out in huge pages as kevra's is: in 4 KB pages
// its faults alone cost from 60 to 400 ms on a virtual machine, by how much of the memory its host
// had taken back.
size_t readAndCheckFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail("cannot read " + path.toStdString());
    const auto size = static_cast<size_t>(f.size());
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t rounded = (size + kHuge - 1) / kHuge * kHuge;
    std::unique_ptr<uint8_t, decltype(&std::free)> bytes(static_cast<uint8_t *>(std::aligned_alloc(kHuge, rounded)), &std::free);
    if (!bytes) fail("out of memory");
#ifdef MADV_HUGEPAGE
    ::madvise(bytes.get(), rounded, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    ::madvise(bytes.get(), rounded, MADV_POPULATE_WRITE);
#endif
    if (f.read(reinterpret_cast<char *>(bytes.get()), static_cast<qint64>(size)) != static_cast<qint64>(size)) fail("short read");
    size_t frames = 0;
    for (size_t p = 0; p + 8 <= size;) {
        uint32_t length, crc;
        std::memcpy(&length, bytes.get() + p, 4);
        if (length < 8 || length > size - p) fail("bad frame length");
        std::memcpy(&crc, bytes.get() + p + length - 4, 4);
        if (kevra::Crc32::compute(bytes.get(), p, length - 4) != crc) fail("bad frame CRC");
        p += length;
        ++frames;
    }
    return frames;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--mem-child") == 0) return memChild(argc, argv);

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
        std::printf("cores this process may use: %d; load average at the start: %s\n", allowedCores(), loadAverage().c_str());
        std::printf("SQLite %s: WAL, synchronous=OFF, one transaction per put; kevra: no fsync either.\n"
                    "Both read their files through a warm OS page cache.\n\n",
                    sqlite3_libversion());

        std::vector<Row> rows;
        int folderNo = 0;
        auto freshFolder = [&] { return root + "/" + QString::number(++folderNo); };

        // Puts. The box of the last awaited-puts run is kept for the reads.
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
            return measure(
                runs, [&](int) { sqlitePath = freshFolder() + ".sqlite"; },
                [&](int) { sqlitePutAll(sqlitePath, registry, bills); });
        };
        const std::string sqlitePutName = "SQLite put, a transaction each";
        const double k1 = kevraPuts(false);
        rows.push_back({"put x N, issued then awaited", k1, sqlitePutName, withSqlite ? sqlitePuts() : -1, n});
        const double k2 = kevraPuts(true);
        rows.push_back({"put x N, each awaited", k2, sqlitePutName, withSqlite ? sqlitePuts() : -1, n});
        const QString boxFile = loadFolder + "/bills.kevra";
        const int64_t boxBytes = fileSize(boxFile);
        if (withSqlite) Sqlite(sqlitePath).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const int64_t sqliteBytes = withSqlite ? sqliteSize(sqlitePath) : 0;
        // SQLite with a page cache the size of its file and the file mapped, as kevra holds its file.
        const int64_t bigCache = sqliteBytes;
        const std::string cached = ", cache = file + mmap";

        // Every read below starts from a freshly opened box or a fresh SQLite connection.
        std::unique_ptr<kevra::KevraImpl> engine;
        kevra::BoxPtr box;
        auto closeBox = [&] {
            if (box) kevra::await(box->close());
            box.reset();
            engine.reset();
        };
        auto freshEngine = [&] {
            closeBox();
            engine = std::make_unique<kevra::KevraImpl>();
            engine->init(loadFolder);
        };
        auto openFresh = [&] {
            freshEngine();
            box = kevra::await(engine->openBox("bills"));
        };
        std::unique_ptr<Sqlite> db;
        std::vector<Value> kept;
        auto dropKept = [&] {
            kept.clear();
            kept.shrink_to_fit();
        };
        auto checkKept = [&](const char *who) {
            if (kept.size() != n || !kept.front().isMap() || !kept.back().isMap())
                fail(std::string(who) + " read " + std::to_string(kept.size()) + " values");
        };

        // Open: kevra checks every frame (CRC, and key and value as they would decode) and builds its
        // index; SQLite opens its file and reads its schema, ready for a query.
        const double kOpen = measure(runs, [&](int) { freshEngine(); }, [&](int) { box = kevra::await(engine->openBox("bills")); });
        if (box->length() != n) fail("opened box has " + std::to_string(box->length()) + " entries");
        double sOpen = -1;
        if (withSqlite)
            sOpen = measure(runs, [&](int) { db.reset(); }, [&](int) { db = std::make_unique<Sqlite>(sqlitePath); });
        rows.push_back({"open (frames checked, nothing decoded)", kOpen, "SQLite open + schema", sOpen, n});

        // Open and read every value, both keeping them all.
        const double kRead = measure(
            runs, [&](int) { freshEngine(); },
            [&](int) {
                box = kevra::await(engine->openBox("bills"));
                kept = box->values();
            },
            [&](int) {
                checkKept("kevra");
                dropKept();
            });
        auto sqliteRead = [&](int64_t cache) {
            return measure(
                runs, [&](int) { db.reset(); },
                [&](int) {
                    db = std::make_unique<Sqlite>(sqlitePath, cache);
                    sqliteReadAll(*db, registry, kept, n);
                },
                [&](int) {
                    checkKept("SQLite");
                    dropKept();
                });
        };
        const double sRead = withSqlite ? sqliteRead(0) : -1;
        const double sReadCached = withSqlite ? sqliteRead(bigCache) : -1;
        rows.push_back({"open + read every value", kRead, "SQLite open + read every row", sRead, n});
        rows.push_back({"open + read every value", kRead, "SQLite open + read every row" + cached, sReadCached, n});

        // Random gets, the same key sequence for both: cold right after opening (no value decoded
        // yet, no page cached), warm after every value has been read once. Each key is got once, so
        // that no cold get is a second get of a value the first one decoded.
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937_64(3));
        std::vector<kevra::Key> keys;
        keys.reserve(n);
        for (const auto &id : bills.ids) keys.emplace_back(id);
        size_t found = 0;
        auto kevraGets = [&](bool warm) {
            const double t = measure(
                runs,
                [&](int) {
                    openFresh();
                    if (warm) box->values();
                },
                [&](int) {
                    found = 0;
                    for (size_t i : order) found += box->get(keys[i]).isMap();
                });
            if (found != n) fail("kevra get missed keys");
            return t;
        };
        auto sqliteGets = [&](bool warm, int64_t cache) {
            if (!withSqlite) return -1.0;
            std::unique_ptr<kevra::KeyStrings> layouts;
            const double t = measure(
                runs,
                [&](int) {
                    db = std::make_unique<Sqlite>(sqlitePath, cache);
                    layouts = std::make_unique<kevra::KeyStrings>();
                    if (warm)
                        db->scan([&](const unsigned char *, const uint8_t *v, size_t len) { decodeBlob(registry, *layouts, v, len); });
                },
                [&](int) {
                    found = 0;
                    for (size_t i : order)
                        db->get(bills.ids[i], [&](const uint8_t *v, size_t len) { found += decodeBlob(registry, *layouts, v, len).isMap(); });
                });
            if (found != n) fail("sqlite get missed keys");
            return t;
        };
        const double kCold = kevraGets(false);
        const double sCold = sqliteGets(false, 0);
        const double sColdCached = sqliteGets(false, bigCache);
        rows.push_back({"cold get x N (freshly opened box)", kCold, "SQLite get, fresh connection", sCold, n});
        rows.push_back({"cold get x N (freshly opened box)", kCold, "SQLite get, fresh connection" + cached, sColdCached, n});
        const double kWarm = kevraGets(true);
        const double sWarm = sqliteGets(true, 0);
        const double sWarmCached = sqliteGets(true, bigCache);
        rows.push_back({"warm get x N (every value read before)", kWarm, "SQLite get after reading every row", sWarm, n});
        rows.push_back({"warm get x N (every value read before)", kWarm, "SQLite get after every row" + cached, sWarmCached, n});
        closeBox();
        db.reset();

        // The machine's floor: reading the file and checking every frame's CRC.
        size_t checked = 0;
        const double floor = measure(runs, {}, [&](int) { checked = readAndCheckFile(boxFile); });
        if (checked != n) fail("the file holds " + std::to_string(checked) + " frames");
        rows.push_back({"read the file + check every frame's CRC", floor, "kevra open + read every value", kRead, n});

        // Compaction of a box whose file holds every key twice. The file is the first versions'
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
            std::unique_ptr<kevra::KevraImpl> gcEngine;
            kevra::BoxPtr gcBox;
            k5 = measure(
                runs,
                [&](int) {
                    QString folder = freshFolder();
                    copyFolder(gcSource, folder);
                    gcEngine = std::make_unique<kevra::KevraImpl>();
                    gcEngine->init(folder);
                    gcBox = kevra::await(gcEngine->openBox("bills"));
                    gcBefore = fileSize(gcBox->path());
                    // A recovery would have cut the file back to the first half.
                    if (gcBefore != fileSize(gcSource + "/bills.kevra")) fail("compaction source was not loaded whole");
                },
                [&](int) { kevra::await(gcBox->compact()); },
                [&](int) {
                    gcAfter = fileSize(gcBox->path());
                    if (gcBox->length() != n) fail("compacted box lost entries");
                    kevra::await(gcBox->close());
                    gcBox.reset();
                    gcEngine.reset();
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
        rows.push_back({"compact (N live of 2N frames)", k5, "SQLite VACUUM after 2N puts", s5, n});

        // Memory, each in child processes of its own (median of the runs).
        const MemResult memOpen = measureMemory(runs, "kevra-open", loadFolder);
        const MemResult memRead = measureMemory(runs, "kevra-read", loadFolder);
        const MemResult memSqRead = withSqlite ? measureMemory(runs, "sqlite-read", sqlitePath) : MemResult{};
        const MemResult memSqReadCached = withSqlite ? measureMemory(runs, "sqlite-read", sqlitePath, bigCache) : MemResult{};
        const QString putsFolder = freshFolder();
        const MemResult memPuts = measureMemory(1, "kevra-puts", putsFolder, static_cast<int64_t>(n));
        // Each run puts into a folder of its own.
        std::vector<MemResult> putRuns{memPuts};
        for (int r = 1; r < runs; ++r) putRuns.push_back(measureMemory(1, "kevra-puts", freshFolder(), static_cast<int64_t>(n)));
        MemResult memPutsMedian;
        {
            std::vector<double> b, a, p;
            for (const MemResult &m : putRuns) {
                if (!m.ok()) fail("a puts child failed");
                b.push_back(m.beforeMb);
                a.push_back(m.afterMb);
                p.push_back(m.peakMb);
            }
            memPutsMedian = {median(b), median(a), median(p)};
        }
        const int64_t putsBytes = fileSize(putsFolder + "/bills.kevra");
        MemResult memSqPuts;
        if (withSqlite) {
            std::vector<double> b, a, p;
            for (int r = 0; r < runs; ++r) {
                const MemResult m = measureMemory(1, "sqlite-puts", freshFolder() + ".sqlite", static_cast<int64_t>(n));
                if (!m.ok()) fail("a SQLite puts child failed");
                b.push_back(m.beforeMb);
                a.push_back(m.afterMb);
                p.push_back(m.peakMb);
            }
            memSqPuts = {median(b), median(a), median(p)};
        }

        // Table.
        std::printf("%-40s %25s | %-40s %12s %8s\n", ("workload, N = " + std::to_string(n)).c_str(), "kevra: time        rate",
                    "peer", "time", "ratio");
        std::printf("%s\n", std::string(132, '-').c_str());
        for (const Row &r : rows) printRow(r);
        std::printf("%s\n", std::string(132, '-').c_str());
        std::printf("ratio = peer time / kevra time; higher is better for kevra. SQLite decodes each row with kevra's decoder.\n");
        std::printf("every run starts with what the run before freed given back to the system (heap trimmed, no store blocks kept).\n");
        std::printf("open: kevra = openBox on a fresh engine; SQLite = sqlite3_open, pragmas, statements prepared.\n");
        std::printf("open + read every value: kevra = openBox on a fresh engine, then values(); SQLite = open, then\n"
                    "  SELECT k, v FROM t with every value decoded; both keep all N values in a vector.\n");
        std::printf("cold get: kevra = box->get(key) on a box just opened; SQLite = prepared SELECT v FROM t WHERE k=?\n"
                    "  plus decode on a fresh connection; every key once, in random order. warm get: the same after\n"
                    "  every value (row) was read once.\n"
                    "SQLite's decoding shares one table of map layouts per workload, as kevra's does.\n");
        std::printf("read the file + CRC: one read of the whole file into huge pages, every frame's length and CRC\n"
                    "  checked; its ratio is how many times that floor kevra's open + read every value takes.\n");
        std::printf("cache = file + mmap: PRAGMA cache_size and mmap_size of the SQLite file's size (%.1f MB).\n", bigCache / 1e6);
        std::printf("compact: kevra = box->compact() on %.1f MB holding every key twice -> %.1f MB;\n", gcBefore / 1e6, gcAfter / 1e6);
        if (withSqlite)
            std::printf("  SQLite = VACUUM + wal_checkpoint(TRUNCATE) after the same 2N writes, %.1f MB -> %.1f MB.\n", sqGcBefore / 1e6, sqGcAfter / 1e6);
        std::printf("files after N puts: kevra %.1f MB", boxBytes / 1e6);
        if (withSqlite) std::printf(", SQLite %.1f MB (db + WAL, checkpointed)", sqliteBytes / 1e6);
        std::printf("\n\n");

        auto fileRatio = [](const MemResult &m, int64_t bytes) { return m.afterMb * 1024 * 1024 / static_cast<double>(bytes); };
        auto memLine = [&](const char *what, const MemResult &m, int64_t bytes) {
            if (!m.ok()) {
                std::printf("  %-52s the child process failed\n", what);
                return;
            }
            std::printf("  %-52s RSS %7.1f MB (%5.1f MB before), peak %7.1f MB = %.2fx the file\n", what, m.afterMb,
                        m.beforeMb, m.peakMb, fileRatio(m, bytes));
        };
        std::printf("memory, each in a fresh process (median of %d):\n", runs);
        memLine("kevra open, nothing decoded", memOpen, boxBytes);
        memLine("kevra open + every value read (values kept)", memRead, boxBytes);
        if (withSqlite) {
            memLine("SQLite every row read (values kept)", memSqRead, sqliteBytes);
            memLine("SQLite every row read (values kept), cache = file + mmap", memSqReadCached, sqliteBytes);
        }
        memLine("kevra after N puts (the bills made before were dropped)", memPutsMedian, putsBytes);
        if (withSqlite) memLine("SQLite after N puts (the same)", memSqPuts, sqliteBytes);
        std::printf("\n");
        // The rows above time the reads one after another in this process, where SQLite decodes into
        // a heap the runs before already faulted in and kevra starts from fresh blocks; here each
        // side reads as a program's first read of the box does, from a heap of its own.
        const bool freshTimed = memRead.ms >= 0 && memSqReadCached.ms >= 0;
        if (withSqlite && freshTimed)
            std::printf("open + read every value, each in a fresh process (median of %d): kevra %.1f ms | SQLite, cache = file +"
                        " mmap %.1f ms %s | SQLite %.1f ms %s\n\n",
                        runs, memRead.ms, memSqReadCached.ms, ratioText(memRead.ms, memSqReadCached.ms).c_str(), memSqRead.ms,
                        ratioText(memRead.ms, memSqRead.ms).c_str());

        auto target = [](const char *what, bool measured, bool pass, const std::string &detail) {
            std::printf("%-58s %-5s %s\n", what, !measured ? "n/a" : pass ? "PASS" : "MISS", detail.c_str());
        };
        auto vs = [](double k, double s) { return s < 0 ? std::string() : "(" + ratioText(k, s) + ")"; };
        const double s1 = rows[0].peerSec, s2 = rows[1].peerSec;
        target("target: puts issued then awaited >= 3x SQLite", withSqlite, s1 / k1 >= 3, vs(k1, s1));
        target("target: puts each awaited >= 3x SQLite", withSqlite, s2 / k2 >= 3, vs(k2, s2));
        target("target: open + read every value >= 2x SQLite, cache + mmap", withSqlite, sReadCached / kRead >= 2,
               vs(kRead, sReadCached));
        target("target: open + read every value >= 2x SQLite, cache + mmap, fresh processes", withSqlite && freshTimed,
               memSqReadCached.ms / memRead.ms >= 2, vs(memRead.ms, memSqReadCached.ms));
        target("target: cold get >= 8x SQLite", withSqlite, sCold / kCold >= 8, vs(kCold, sCold));
        target("target: cold get >= 8x SQLite, cache + mmap", withSqlite, sColdCached / kCold >= 8, vs(kCold, sColdCached));
        target("target: warm get >= 10x SQLite", withSqlite, sWarm / kWarm >= 10, vs(kWarm, sWarm));
        char rb[48];
        std::snprintf(rb, sizeof rb, "(%.2fx the file)", memRead.ok() ? fileRatio(memRead, boxBytes) : -1.0);
        target("target: RSS after every value read <= 2.5x the file", memRead.ok(), fileRatio(memRead, boxBytes) <= 2.5, rb);
        std::printf("\nload average at the end: %s\n", loadAverage().c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kevra_bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
