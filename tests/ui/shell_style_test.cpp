#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

#include "app/assets.h"
#include "screens/main/shell_style.h"

using namespace tillora;

namespace {

// The logo is decoded once, on whichever thread asks first; each picture of it must still be the
// drawing read from its file and scaled to the height asked for.
TEST(LogoPictureTest, IsTheDrawingReadFromItsFileAtEachHeight) {
    installAssets();
    const QImage *decodedOnWorker = nullptr;
    QThreadPool::globalInstance()->start([&decodedOnWorker] { decodedOnWorker = &shell::logoImage(); });
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(decodedOnWorker, &shell::logoImage());
    ASSERT_FALSE(shell::logoImage().isNull());

    for (int height : {35, 56, 60, 80}) {
        SCOPED_TRACE(height);
        std::unique_ptr<QWidget> picture(shell::logoPicture(height));
        const auto *label = qobject_cast<QLabel *>(picture.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->height(), height);
        const QImage fromFile = QPixmap(kTopLogoPath).scaledToHeight(height, Qt::SmoothTransformation).toImage();
        EXPECT_EQ(label->pixmap().toImage(), fromFile);
    }
}

} // namespace
