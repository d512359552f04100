#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/assets.h"
#include "components/common/theme.h"

using namespace tillora;

namespace {

// A picture the sheet names but the resources lack draws nothing, silently: the drop-downs lost
// their arrow that way.
TEST(ApplicationSheet, EveryPictureItNamesLoads) {
    installAssets();
    const QString sheet = theme::applicationSheet();
    const QRegularExpression url(QStringLiteral(R"(url\(([^)]+)\))"));
    int named = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++named) {
        const QString path = it.next().captured(1);
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    EXPECT_GT(named, 0) << "the drop-down arrow is a picture of ours";
}

} // namespace
