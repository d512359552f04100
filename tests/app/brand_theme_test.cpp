#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/assets.h"
#include "app/brand_theme.h"

using namespace tillora;

namespace {

// A picture the sheet names but the resources lack draws nothing, silently: the drop-downs lost
// their arrow that way.
TEST(BrandStyleSheet, EveryPictureItNamesLoads) {
    installAssets();
    const QString sheet = brandStyleSheet();
    const QRegularExpression url(QStringLiteral(R"(url\(([^)]+)\))"));
    int named = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++named) {
        const QString path = it.next().captured(1);
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    EXPECT_GT(named, 0) << "the drop-down arrow is a picture of ours";
}

} // namespace
