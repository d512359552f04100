#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "kevra/box/kevra_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"

kevra::Value crashValue(int64_t i);
kevra::Value compactorValue(int64_t i);

namespace {

// Appends to the box "crash" without end, in batches of one to four frames, until killed.
int crashWriter(const QString &dir) {
    kevra::KevraImpl engine;
    engine.init(dir);
    kevra::BoxPtr box = kevra::await(engine.openBox("crash"));
    int64_t next = static_cast<int64_t>(box->length());
    std::puts("ready");
    std::fflush(stdout);
    for (uint64_t round = 0;; ++round) {
        std::vector<std::pair<kevra::Key, kevra::Value>> batch;
        const int n = 1 + static_cast<int>(round % 4);
        for (int i = 0; i < n; ++i, ++next) batch.emplace_back(kevra::Key(next), crashValue(next));
        QFuture<void> f = box->putAll(batch);
        if (round % 8 == 0) kevra::await(f);
    }
}

// Opens the box "held", says so, closes it when told, then waits for its input to end.
int holder(const QString &dir) {
    kevra::KevraImpl engine;
    engine.init(dir);
    kevra::BoxPtr box = kevra::await(engine.openBox("held"));
    kevra::await(box->put("owner", kevra::Value("holder")));
    std::puts("open");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    kevra::await(box->close());
    std::puts("closed");
    std::fflush(stdout);
    std::getline(std::cin, line);
    return 0;
}

// Writes the box "shared" round and round over a fixed set of keys, so that it compacts again and
// again while another process tries to open it; reports how many writes failed, then holds the box
// until its input ends.
int compactor(const QString &dir, int64_t writes) {
    constexpr int64_t kKeys = 2000;
    kevra::KevraImpl engine;
    engine.init(dir);
    kevra::BoxPtr box = kevra::await(engine.openBox("shared"));
    std::vector<std::pair<kevra::Key, kevra::Value>> fill;
    for (int64_t k = 0; k < kKeys; ++k) fill.emplace_back(kevra::Key(k), compactorValue(k));
    kevra::await(box->putAll(fill));
    std::puts("ready");
    std::fflush(stdout);
    int64_t failed = 0;
    for (int64_t i = kKeys; i < kKeys + writes; ++i) {
        try {
            kevra::await(box->put(i % kKeys, compactorValue(i)));
        } catch (const std::exception &e) {
            if (failed++ == 0) std::fprintf(stderr, "first failure: %s\n", e.what());
        }
    }
    std::printf("done %lld\n", static_cast<long long>(failed));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line); // holds the box until told
    kevra::await(box->close());
    return 0;
}

// Opens the box "cycled", puts one key of its own ("c<id>-<round>"), closes it, round after round,
// waiting a moment whenever another process holds the box. While it holds the box it owns a marker
// file made with O_EXCL: finding the marker there means another process holds the box as well.
// Reports "done <overlaps> <failures>".
int cycler(const QString &dir, const QString &id, int rounds) {
    kevra::KevraImpl engine;
    engine.init(dir);
    const QByteArray marker = (dir + "/holder.mark").toLocal8Bit();
    int overlaps = 0, failures = 0;
    for (int round = 0; round < rounds; ++round) {
        kevra::BoxPtr box;
        while (!box) {
            try {
                box = kevra::await(engine.openBox("cycled"));
            } catch (const kevra::FileSystemError &e) {
                if (e.osError() != EWOULDBLOCK && e.osError() != EAGAIN) {
                    std::fprintf(stderr, "open failed: %s\n", e.what());
                    return 3;
                }
                ::usleep(QRandomGenerator::global()->bounded(20, 200));
            }
        }
        const int mark = ::open(marker.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (mark < 0) ++overlaps;
        try {
            kevra::await(box->put(QStringLiteral("c%1-%2").arg(id).arg(round), kevra::Value(round)));
        } catch (const std::exception &e) {
            if (failures++ == 0) std::fprintf(stderr, "put failed: %s\n", e.what());
        }
        if (mark >= 0) {
            ::close(mark);
            ::unlink(marker.constData());
        }
        kevra::await(box->close());
    }
    std::printf("done %d %d\n", overlaps, failures);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--kevra-crash-writer") == 0) return crashWriter(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--kevra-holder") == 0) return holder(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--kevra-compactor") == 0) return compactor(argv[2], std::atoll(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--kevra-cycler") == 0) return cycler(argv[2], argv[3], std::atoi(argv[4]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
