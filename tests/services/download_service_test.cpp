/*
 * Checks the download service against a local HTTPS test server that answers every request with a
 * canned picture unless a test sets another reply. Each helper builds a fresh DownloadService
 * aimed at a "downloads" subfolder of a temporary directory and waits, with a time limit, for its
 * asynchronous result. Assertions then compare three things: the returned path, what the server
 * recorded, and which files are on disk. Later tests cover the logo name stored under the
 * "branchLogo" key, and entry initialisation, which must have the logo on disk before it renders
 * the receipt sections into the print image cache.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "receipts/receipt_sections.h"
#include "services/download_service.h"
#include "services/entry_initialization.h"
#include "support/https_test_server.h"

namespace tillora {
namespace {

using test::CannedReply;
using test::CapturedDebug;

// A short body used as the canned picture; the tests only compare bytes, so it need not be a valid
// image.
const QByteArray kPicture = "\x89PNG\r\n\x1a\n-not-really-a-picture-";

class DownloadServiceTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // If the server cannot bind, the assertion ends the test here and the reason is printed.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        // This is the default reply for every request; tests that need another status or body
        // replace it before fetching.
        server.reply({200, kPicture, "image/png"});
    }
    QString folder() const { return downloads.filePath("downloads"); }
    // The service gets the server's client SSL configuration so it accepts the test server's
    // certificate.
    DownloadService service() const { return DownloadService(folder(), server.clientSsl()); }
    QString fileHost() const { return server.baseUrl() + "/files"; }
    // Hidden files are listed too, so a leftover file whose name starts with a dot still fails the
    // emptiness checks.
    QStringList filesOnDisk() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    std::optional<QString> fetch(const QString &address) {
        // awaitWithin gives no value on a timeout; otherwise it holds the service's own optional
        // path. value_or flattens the two, so a timeout and a refusal both return nullopt, but a
        // timeout also fails the expectation above.
        const auto path = test::awaitWithin(service().downloadFile(address));
        EXPECT_TRUE(path.has_value()) << "no answer in time";
        return path.value_or(std::nullopt);
    }
    void storeLogo(const std::optional<QString> &name) {
        // With no name the key is deleted, which is the "no logo configured" case.
        if (name) wait(DB::main().put("branchLogo", Value(*name)));
        else wait(DB::main().deleteKey("branchLogo"));
    }
    std::optional<QString> fetchLogo(const QString &host) {
        const auto path = test::awaitWithin(downloadLogo(service(), host));
        EXPECT_TRUE(path.has_value()) << "no answer in time";
        return path.value_or(std::nullopt);
    }

    // The folder() subfolder is not created here, so tests also see whether the service makes it.
    QTemporaryDir downloads;
    test::HttpsTestServer server;
};

TEST_F(DownloadServiceTest, AFileIsFetchedOnceAndThenServedFromDisk) {
    const std::optional<QString> path = fetch(fileHost() + "/logo-7.png");
    // The file is saved under the last segment of the address, inside the folder.
    ASSERT_EQ(path, QDir(folder()).filePath("logo-7.png")); // the folder is made on the way
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPicture);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/files/logo-7.png");
    // Downloads go out without the back-office API key header.
    EXPECT_FALSE(server.requests()[0].hasHeader("x-api-key"));

    // A second fetch finds the file on disk and returns the same path without contacting the
    // server, as the unchanged count below shows.
    EXPECT_EQ(fetch(fileHost() + "/logo-7.png"), path);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(filesOnDisk(), QStringList{"logo-7.png"});
}

TEST_F(DownloadServiceTest, AnExistingFileIsKeptEvenWhenEmpty) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile empty(QDir(folder()).filePath("logo-7.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A zero-byte file still counts as already downloaded; its size is left at 0 and no request is
    // made.
    EXPECT_EQ(fetch(fileHost() + "/logo-7.png"), empty.fileName());
    // Lets pending network work run, so a request started late would be recorded before the
    // emptiness check.
    settle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(QFileInfo(empty.fileName()).size(), 0);
}

TEST_F(DownloadServiceTest, AFailedDownloadLeavesNoFile) {
    struct Case {
        const char *what;
        CannedReply canned;
        QString debugLine;
    };
    const std::vector<Case> cases = {
        {"404", {404, "missing", "text/plain"}, "Failed to download image: 404"},
        {"500", {500, "broken", "text/plain"}, "Failed to download image: 500"},
        {"body cut off", {200, kPicture + kPicture, "image/png", true}, "Error downloading image: RemoteHostClosedError"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the reply and captures debug output afresh, so exactly one line is
        // expected per case.
        server.reply(c.canned);
        CapturedDebug debug;
        EXPECT_EQ(fetch(fileHost() + "/logo-7.png"), std::nullopt);
        EXPECT_EQ(debug.lines(), QStringList{c.debugLine});
        EXPECT_TRUE(filesOnDisk().isEmpty()) << filesOnDisk().join(", ").toStdString();
    }
}

TEST_F(DownloadServiceTest, AddressesThatCannotBeFetchedSafelyAreRefused) {
    struct Case {
        const char *what;
        QString address;
        QString debugLine;
    };
    // In the last two addresses %5C decodes to a back-slash and %00 to a NUL, so the decoded last
    // segment is not a plain file name even though the raw address looks like one.
    const std::vector<Case> cases = {
        {"http", QString(fileHost()).replace("https:", "http:") + "/logo-7.png",
         "Error downloading image: only https addresses are fetched"},
        {"no file name", fileHost() + "/", "Error downloading image: the address names no plain file"},
        {"an encoded back-slash", fileHost() + "/..%5Cmain.kevra", "Error downloading image: the address names no plain file"},
        {"an encoded NUL", fileHost() + "/logo.png%00.kevra", "Error downloading image: the address names no plain file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDebug debug;
        EXPECT_EQ(fetch(c.address), std::nullopt);
        EXPECT_EQ(debug.lines(), QStringList{c.debugLine});
    }
    settle();
    // Every case is refused before a connection is made, so the server records nothing.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadServiceTest, ARedirectOrAnOversizedBodyIsRefusedAndLeavesNoFile) {
    test::HttpsTestServer elsewhere;
    ASSERT_TRUE(elsewhere.start()) << elsewhere.error().toStdString();
    elsewhere.reply({200, kPicture, "image/png"});
    CannedReply redirect{307, {}, "text/plain"};
    // The redirect points at a second server; the check after the loop proves that server never
    // receives a request.
    redirect.headers = {{"Location", (elsewhere.baseUrl() + "/files/logo-7.png").toUtf8()}};
    const QByteArray sixMegabytes(6 * 1024 * 1024, 'x');
    CannedReply unannounced{200, sixMegabytes, "image/png"};
    // With no announced length the service cannot refuse up front and must stop while reading the
    // body.
    unannounced.announceLength = false;

    struct Case {
        const char *what;
        CannedReply canned;
        QString debugLine;
    };
    // 5242880 is 5 * 1024 * 1024, the download cap in bytes.
    const QString tooLarge = QStringLiteral("Error downloading image: the reply is larger than 5242880 bytes");
    const std::vector<Case> cases = {
        {"a 307 to another host", redirect,
         "Error downloading image: the reply redirects (status 307); redirects are not followed"},
        {"6 MB announced", {200, sixMegabytes, "image/png"}, tooLarge},
        {"6 MB not announced", unannounced, tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(c.canned);
        CapturedDebug debug;
        EXPECT_EQ(fetch(fileHost() + "/logo-7.png"), std::nullopt);
        EXPECT_EQ(debug.lines(), QStringList{c.debugLine});
        EXPECT_TRUE(filesOnDisk().isEmpty()) << filesOnDisk().join(", ").toStdString();
    }
    settle();
    EXPECT_TRUE(elsewhere.requests().empty());

    // Exactly 5 MB is a logo still.
    const QByteArray fiveMegabytes(int(kMaxDownloadBytes), 'y');
    server.reply({200, fiveMegabytes, "image/png"});
    const std::optional<QString> path = fetch(fileHost() + "/logo-7.png");
    ASSERT_TRUE(path.has_value());
    // The whole body is written, so only replies strictly larger than kMaxDownloadBytes are
    // refused.
    EXPECT_EQ(QFileInfo(*path).size(), kMaxDownloadBytes);
}

TEST_F(DownloadServiceTest, ALinkInTheDownloadsFolderIsNeverWrittenThroughNorServed) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The target sits in the temporary directory, one level above the downloads folder.
    QFile target(downloads.filePath("main.kevra")); // outside the folder
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep me");
    target.close();
    const QString link = QDir(folder()).filePath("logo-7.png");
    const QString dangling = QDir(folder()).filePath("logo-8.png");
    const QString missing = downloads.filePath("made-through-a-link.png");
    ASSERT_TRUE(QFile::link(target.fileName(), link));
    // One link points at an existing file outside the folder; the other dangles, pointing at a
    // path that does not exist.
    ASSERT_TRUE(QFile::link(missing, dangling));

    CapturedDebug debug;
    // Looking up a name that is a symbolic link gives nothing, even though the link resolves to a
    // real file.
    EXPECT_EQ(service().getDownloadedFile(QString("logo-7.png")), std::nullopt);
    for (const QString &path : {link, dangling}) {
        SCOPED_TRACE(path.toStdString());
        // Each fetch replaces the link with a regular file holding the download instead of writing
        // through it.
        EXPECT_EQ(fetch(fileHost() + "/" + QFileInfo(path).fileName()), path);
        const QFileInfo written(path);
        EXPECT_FALSE(written.isSymLink());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kPicture);
    }
    // Both links counted as not yet downloaded, so each name caused one request.
    EXPECT_EQ(server.requests().size(), 2u);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "keep me");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Once the link has been replaced by a plain file, the same lookup finds it.
    EXPECT_EQ(service().getDownloadedFile(QString("logo-7.png")), link);
}

TEST_F(DownloadServiceTest, GetDownloadedFileFindsOnlyPlainNamesInTheFolder) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (const char *name : {"a.png", "logo-7.png"}) {
        QFile f(QDir(folder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile outside(downloads.filePath("secret.txt"));
    // A file outside the folder, so a traversal name that slipped through would find something.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));

    struct Case {
        const char *what;
        std::optional<QString> name;
        std::optional<QString> found;
        QString debugLine; // empty: none
    };
    // Names shorter than five characters are ignored without a debug line, while "a.png" at five
    // is looked up. Traversal and back-slash names log an error, with control characters written
    // as escapes.
    const std::vector<Case> cases = {
        {"no name", std::nullopt, std::nullopt, {}},
        {"four characters", QString("a.pn"), std::nullopt, {}},
        {"five characters", QString("a.png"), QDir(folder()).filePath("a.png"), {}},
        {"a longer name", QString("logo-7.png"), QDir(folder()).filePath("logo-7.png"), {}},
        {"not downloaded", QString("other.png"), std::nullopt, "File not found: " + QDir(folder()).filePath("other.png")},
        {"a way out", QString("../secret.txt"), std::nullopt,
         "Error getting downloaded image: not a plain file name: ../secret.txt"},
        {"a back-slash", QString("..\\secret.txt"), std::nullopt,
         "Error getting downloaded image: not a plain file name: ..\\secret.txt"},
        // Written escaped: the debug line holds no raw control character.
        {"a NUL", QString("a.png") + QChar(0) + "x", std::nullopt,
         "Error getting downloaded image: not a plain file name: a.png\\x00x"},
        {"a line break", QString("a.png\nFile not found: /etc"), std::nullopt,
         "Error getting downloaded image: not a plain file name: a.png\\nFile not found: /etc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDebug debug;
        EXPECT_EQ(service().getDownloadedFile(c.name), c.found);
        // An empty debugLine means the lookup must print nothing.
        EXPECT_EQ(debug.lines(), c.debugLine.isEmpty() ? QStringList() : QStringList{c.debugLine});
    }
}

TEST_F(DownloadServiceTest, TheLogoIsFetchedOnlyForALongEnoughPlainName) {
    struct Case {
        const char *what;
        std::optional<QString> name;
        std::optional<QByteArray> requestPath; // none: nothing fetched
        QString debugLine;                     // empty: none
    };
    // The logo needs at least six characters: "a.png" at five fetches nothing and logs nothing,
    // while "ab.png" is fetched. Reserved characters are percent-encoded in the request path, and
    // the file is still saved under the raw name.
    const std::vector<Case> cases = {
        {"no name", std::nullopt, std::nullopt, {}},
        {"five characters", QString("a.png"), std::nullopt, {}},
        {"six characters", QString("ab.png"), QByteArray("/files/ab.png"), {}},
        {"reserved characters", QString("my logo#1?.png"), QByteArray("/files/my%20logo%231%3F.png"), {}},
        {"a way out", QString("../../main.kevra"), std::nullopt,
         "Error downloading image: the logo name is not a plain file name: ../../main.kevra"},
        {"a sub-folder", QString("sub/logo.png"), std::nullopt,
         "Error downloading image: the logo name is not a plain file name: sub/logo.png"},
        {"a back-slash", QString("sub\\logo.png"), std::nullopt,
         "Error downloading image: the logo name is not a plain file name: sub\\logo.png"},
        {"a line break", QString("logo\r\nforged.png"), std::nullopt,
         "Error downloading image: the logo name is not a plain file name: logo\\r\\nforged.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        storeLogo(c.name);
        // Requests are counted per case, so each case checks only the request it made.
        const size_t before = server.requests().size();
        CapturedDebug debug;
        const std::optional<QString> path = fetchLogo(fileHost());
        EXPECT_EQ(debug.lines(), c.debugLine.isEmpty() ? QStringList() : QStringList{c.debugLine});
        if (!c.requestPath) {
            EXPECT_EQ(path, std::nullopt);
            EXPECT_EQ(server.requests().size(), before);
            continue;
        }
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().path, *c.requestPath);
        EXPECT_EQ(path, QDir(folder()).filePath(*c.name));
        // getDownloadedFile finds what downloadLogo saved under the same name.
        EXPECT_EQ(service().getDownloadedFile(c.name), path);
    }
    // Only the two fetched logos are in the folder.
    EXPECT_EQ(filesOnDisk(), (QStringList{"ab.png", "my logo#1?.png"}));
}

TEST_F(DownloadServiceTest, TheLogoIsNotFetchedFromAFileHostThatIsNotHttps) {
    storeLogo(QString("logo-7.png"));
    // Both an empty host and an http host are refused with the same line and no request.
    for (const QString &host : {QString(), QString(fileHost()).replace("https:", "http:")}) {
        SCOPED_TRACE(host.toStdString());
        CapturedDebug debug;
        EXPECT_EQ(fetchLogo(host), std::nullopt);
        EXPECT_EQ(debug.lines(), QStringList{"Error downloading image: the file-host address is not an https address"});
    }
    settle();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadServiceTest, EntryInitialisationFetchesTheLogoBeforeItRendersTheReceiptSections) {
    // Only the file host, downloads folder and SSL settings are filled; the back-office address
    // and key stay empty.
    BackOfficeConfig config{.backOfficeUrl = {}, .apiKey = {}, .fileHostUrl = fileHost(), .downloadsFolder = folder(),
                            .ssl = server.clientSsl()};
    BackOfficeConfig::setOverride(config);
    installReceiptLogoLocator();
    const QString logo = QDir(folder()).filePath("logo-7.png");
    QStringList rendered; // each section, with whether the logo was on disk by then
    setSectionRenderObserver([&](const QString &section) {
        // Each rendered section records whether the logo was already on disk at that moment, which
        // shows the order of fetch and render.
        rendered << section + (QFile::exists(logo) ? "+logo" : "");
    });
    struct Restore {
        // The destructor also runs when an ASSERT returns early, so the global observer,
        // configuration override and image cache never leak into later tests. Because restore is
        // declared after rendered, the observer is removed before the list it captures is
        // destroyed.
        ~Restore() {
            setSectionRenderObserver(nullptr);
            BackOfficeConfig::setOverride(std::nullopt);
            PrintImageCache::clear();
        }
    } restore;

    storeLogo(QString("logo-7.png"));
    // Clearing the cache forces all three sections to render on the next initialisation.
    PrintImageCache::clear();
    ASSERT_TRUE(test::awaitWithin(onEntryInitialization(config)));
    EXPECT_EQ(rendered, (QStringList{"shopDetail+logo", "taxDetails+logo", "rowTitles+logo"}));
    // The second run of a start fetches nothing new and finds the sections cached.
    rendered.clear();
    ASSERT_TRUE(test::awaitWithin(onEntryInitialization(config)));
    // Across both runs only one request was made: the second run found the logo already on disk.
    EXPECT_EQ(server.requests().size(), 1u);
    // Nothing rendered, so the second run took every section from the cache.
    EXPECT_TRUE(rendered.isEmpty());

    // A failed fetch, or no logo at all, still fills the cache.
    for (const std::optional<QString> &name : {std::optional<QString>("other-logo.png"), std::optional<QString>()}) {
        storeLogo(name);
        // Every fetch now gets a 404; with no name stored, no fetch is made at all.
        server.reply({404, "", "text/plain"});
        PrintImageCache::clear();
        rendered.clear();
        ASSERT_TRUE(test::awaitWithin(onEntryInitialization(config)));
        // Rendering goes on without the logo, so the cache still receives all three sections.
        EXPECT_EQ(rendered.size(), 3) << rendered.join(", ").toStdString();
    }
}

} // namespace
} // namespace tillora
