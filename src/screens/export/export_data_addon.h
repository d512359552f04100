#pragma once

#include <functional>

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "screens/export/export_logic.h"

class QPushButton;

namespace tillora {

class OverlayDialog;

// The "Export" add-on page: one tile per export. A tap shows the "Exporting..." dialog, runs the
// export and reports its outcome.
class ExportDataAddon : public QWidget {
    Q_OBJECT
public:
    explicit ExportDataAddon(QWidget *parent = nullptr);

    // The tiles in their order: products, categories, sales.
    QList<QPushButton *> tiles() const { return tiles_; }
    // The "Exporting..." dialog while one runs.
    OverlayDialog *progressDialog() const { return progress_; }

private:
    QPushButton *buildExportTile(const QIcon &icon, const QString &title, const QString &subtitle,
                                 std::function<QFuture<ExportLogic::Outcome>()> run);
    void handleExport(const std::function<QFuture<ExportLogic::Outcome>()> &run);

    QList<QPushButton *> tiles_;
    QPointer<OverlayDialog> progress_;
};

} // namespace tillora
