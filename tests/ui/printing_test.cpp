/*
 * Tests the printing helpers against a private CUPS server. SetUp points the app at that server,
 * starts recording every snack message with its pill's style sheet, and notes the server's job
 * count as a baseline. Each test then runs a print or drawer operation, waits for it and for its
 * message, and checks the message, its colour and how many jobs the server got. Table cases call
 * nextCase first, so each message appears in a fresh main window instead of queueing.
 */
#include <QFrame>
#include <QPromise>
#include <QTest>

#include "components/common/printing.h"
#include "components/common/snack_messenger.h"
#include "components/common/theme.h"
#include "db/print_db.h"
#include "receipts/escpos_builder.h"
#include "support/private_cupsd.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

struct Shown {
    QString message;
    QString style; // the pill's style sheet, which carries its colour
};

// Turns builder output into a QByteArray so it can be compared with the bytes of a job the server
// received.
QByteArray asBytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

// Built once: a text line followed by the builder's cut bytes, joined into the exact payload
// expected at the queue.
const Bytes kReceipt = [] {
    EscPosBuilder b(PaperSize::mm72);
    Bytes out = b.textLine("Thank you for shopping");
    const Bytes cut = b.cut();
    out.insert(out.end(), cut.begin(), cut.end());
    return out;
}();

class PrintingTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(cupsd.running());
        cupsd.useAsServer();
        listen(window.get());
        // The server is shared across tests, so job counts are compared against this baseline
        // rather than against zero.
        before = cupsd.jobsSoFar();
    }
    void TearDown() override {
        // Points the context back at the shared window before the case window is destroyed on the
        // next line.
        AppContext::instance().setMainWindow(window.get(), navigator);
        caseWindow.reset();
        UiTest::TearDown();
    }

    void listen(QWidget *host) {
        shown.clear();
        SnackMessenger *messenger = SnackMessenger::of(host);
        // The host is the connection's context, so the connection ends when that window goes; the
        // pill's style is read when the signal fires.
        QObject::connect(messenger, &SnackMessenger::shown, host, [this, messenger](const QString &message) {
            QFrame *pill = messenger->currentPill();
            // With no pill the style stays empty, so the colour check in expectOnlyMessage fails.
            shown.push_back({message, pill ? pill->styleSheet() : QString()});
        });
    }
    // Each case of a table gets a window of its own, so its message shows at once instead of
    // queueing behind the one before.
    void nextCase() {
        caseWindow = std::make_unique<QMainWindow>();
        caseWindow->resize(1280, 800);
        AppContext::instance().setMainWindow(caseWindow.get(), navigator);
        listen(caseWindow.get());
    }

    // Waits for the operation, then for the message it shows.
    void finish(QFuture<void> done) {
        wait(done);
        settle();
    }

    void expectOnlyMessage(const QString &message, const QColor &colour) {
        // ASSERT stops before front() is read on an empty list; on failure it prints the last
        // message seen.
        ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? "no message" : shown.back().message.toStdString());
        EXPECT_EQ(shown.front().message, message);
        // The colour counts as found if its CSS form appears anywhere in the style sheet, in any
        // letter case.
        EXPECT_TRUE(shown.front().style.contains(theme::css(colour), Qt::CaseInsensitive)) << shown.front().style.toStdString();
    }

    // An already finished future, so the print path starts without waiting on a build.
    static QFuture<Bytes> built(const Bytes &bytes) { return kevra::readyFuture(bytes); }

    test::PrivateCupsd &cupsd = test::PrivateCupsd::shared();
    std::vector<Shown> shown;
    std::unique_ptr<QMainWindow> caseWindow;
    int before = 0;
};

} // namespace

TEST_F(PrintingTest, WithoutAPrinterEachCallerSaysSoAndNothingIsSent) {
    struct Case {
        const char *name;
        std::function<QFuture<void>()> run;
        QString message;
        QColor colour;
    };
    const Case cases[] = {
        {"checkout print", [] { return printOnDefaultPrinter(built(kReceipt), MissingPrinterNotice::notFound); },
         "No printer found", theme::failure()},
        {"save-order print",
         [] { return printOnDefaultPrinter(built(kReceipt), MissingPrinterNotice::notConfigured); },
         "No printer configured", theme::notice()},
        {"drawer", [] { return openDrawer(); }, "No printer configured", theme::notice()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        finish(c.run());
        expectOnlyMessage(c.message, c.colour);
    }
    // Checked once after the loop: none of the three cases sent a job.
    EXPECT_EQ(cupsd.jobsSoFar(), before);
}

TEST_F(PrintingTest, TheReceiptAndTheDrawerPulseReachTheDefaultQueue) {
    wait(cupsd.makeDefaultPrinter());
    finish(printOnDefaultPrinter(built(kReceipt), MissingPrinterNotice::notFound));
    // Jobs are numbered from the baseline, so this test's first job is before + 1.
    const auto receipt = cupsd.waitForJob(before + 1);
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(receipt->bytes, asBytes(kReceipt));

    wait(PrintDB::savePaperSize("80mm"));
    finish(openDrawer());
    const auto pulse = cupsd.waitForJob(before + 2);
    ASSERT_TRUE(pulse.has_value());
    EXPECT_EQ(pulse->bytes, QByteArray::fromHex("1b70303330"));
    // gtest streams this message only when the check fails, so front() is read only when the list
    // is not empty.
    EXPECT_TRUE(shown.empty()) << shown.front().message.toStdString();
}

TEST_F(PrintingTest, AFailedBuildShowsTheReasonAndSendsNothing) {
    wait(cupsd.makeDefaultPrinter());
    // The build fails with an EncodingError; its text should appear after "Could not print: ".
    finish(printOnDefaultPrinter(kevra::failedFuture<Bytes>(EncodingError("Invalid text: \"\\u0001\"")),
                                 MissingPrinterNotice::notFound));
    expectOnlyMessage("Could not print: Invalid text: \"\\u0001\"", theme::failure());
    EXPECT_EQ(cupsd.jobsSoFar(), before);
}

TEST_F(PrintingTest, AFailedSendShowsTheReason) {
    struct Case {
        const char *name;
        QString connectionType;
        QString queue;
        std::function<QFuture<void>()> run;
        QString message;
    };
    const Case cases[] = {
        {"missing queue", "USB", "gone-queue",
         [] { return printOnDefaultPrinter(built(kReceipt), MissingPrinterNotice::notFound); },
         "Could not print: The print queue \"gone-queue\" did not take the job: there is no such print queue"},
        {"network printer", "NETWORK", "10.0.0.9", [] { return openDrawer(); },
         "Could not open the drawer: This printer's connection type is not supported: choose a USB or Bluetooth "
         "printer in Print Settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        // Uses the queue string as both the printer's name and its address, choosing a queue the
        // server lacks or an unsupported network connection.
        wait(PrintDB::saveDefaultPrinter(c.queue, c.connectionType, c.queue));
        finish(c.run());
        expectOnlyMessage(c.message, theme::failure());
    }
    EXPECT_EQ(cupsd.jobsSoFar(), before);
}
