#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/numeric_locale.h"
#include "services/xlsx/xlsx_workbook.h"

using namespace tillora;

namespace {

// The number in A1 as an independent reader sees it, or the reader's complaint.
QString firstNumber(const QString &path) {
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c", "import sys, openpyxl; print(repr(openpyxl.load_workbook(sys.argv[1]).active['A1'].value))",
                  path});
    python.waitForFinished(30000);
    return python.exitCode() == 0 ? QString::fromUtf8(python.readAllStandardOutput()).trimmed()
                                  : QStringLiteral("unreadable");
}

QString writeTwelveAndAHalf(const QString &path) {
    xlsx::XlsxWorkbook book;
    book.appendRow("Sheet1", {12.5});
    book.save(path);
    return firstNumber(path);
}

} // namespace

// A comma-decimal locale, as the toolkit adopts it from the environment, must not reach the
// numbers of a workbook.
TEST(ExportLocaleTest, AGermanTerminalStillWritesTwelveAndAHalf) {
    QTemporaryDir dir;
    const QString locales = dir.filePath("locales");
    QDir().mkpath(locales);
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
    ASSERT_TRUE(localedef.waitForFinished(60000));
    ASSERT_EQ(localedef.exitCode(), 0) << localedef.readAllStandardError().toStdString();

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", QFile::encodeName(locales).constData(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 12.5);
    ASSERT_STREQ(shown, "12,5"); // the locale is in force

    // The workbook's numbers never go through the C library's locale-dependent formatting; the
    // application still switches LC_NUMERIC to "C" for everything else that might.
    EXPECT_EQ(writeTwelveAndAHalf(dir.filePath("german.xlsx")), "12.5");
    useCNumericLocale();
    EXPECT_EQ(writeTwelveAndAHalf(dir.filePath("export.xlsx")), "12.5");
    std::snprintf(shown, sizeof shown, "%.1f", 12.5);
    EXPECT_STREQ(shown, "12.5");

    std::setlocale(LC_ALL, previous.c_str());
    ::unsetenv("LOCPATH");
}
