#pragma once

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include "app/assets.h"
#include "components/common/theme.h"
#include "ui_test_support.h"

namespace tillora::test {

// Puts the application in the product's own look and returns the folder for its pictures,
// $TILLORA_SHOTS (made if missing).
inline QString brandedShots() {
    const QString out = qEnvironmentVariable("TILLORA_SHOTS", QDir::temp().filePath("tillora_shots"));
    QDir().mkpath(out);
    installAssets();
    qApp->setPalette(theme::palette());
    qApp->setStyleSheet(theme::applicationSheet());
    return out;
}

// A fixture for pictures of the screens in the product's own look; they go to $TILLORA_SHOTS.
class GalleryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        out = brandedShots();
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        UiTest::TearDown();
    }
    // The main window as it is now, after pending paints, as NAME.png.
    void shot(const QString &name) {
        settle();
        QTest::qWait(50);
        window->grab().save(QDir(out).filePath(name.endsWith(".png") ? name : name + ".png"));
    }
    QString out;
};

} // namespace tillora::test
