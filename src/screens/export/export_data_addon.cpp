/*
 * Shows the export page: a heading and three tiles, each bound to one static ExportLogic function
 * that starts an export and returns a future of its outcome. A tap goes through handleExport,
 * which opens the progress dialog and starts the export. Once the future finishes on the UI
 * thread, it closes the dialog and reports success or the failure text, and says nothing on a
 * cancellation. The tile list and progress_ are kept so callers can reach the tiles and the
 * running dialog.
 */
#include "screens/export/export_data_addon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/activity_spinner.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"

namespace tillora {

namespace {

// Line-icon markup for the three tiles, drawn in whatever colour the caller passes.
QIcon inventoryIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M3 7l9-4 9 4-9 4-9-4z'/><path d='M3 7v10l9 4 9-4V7'/>"
                                          "<path d='M12 11v10'/>"),
                           c);
}
QIcon categoryIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='3' width='7' height='7' rx='1'/>"
                                          "<rect x='14' y='3' width='7' height='7' rx='1'/>"
                                          "<rect x='3' y='14' width='7' height='7' rx='1'/>"
                                          "<circle cx='17.5' cy='17.5' r='3.5'/>"),
                           c);
}
QIcon salesIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M4 20V10'/><path d='M10 20V4'/><path d='M16 20v-7'/>"
                                          "<path d='M22 20H2'/>"),
                           c);
}

// The dialog nobody can dismiss while an export runs.
OverlayDialog *openProgress() {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(18);
    row->addWidget(new ActivitySpinner(theme::brand(), 28, content));
    QLabel *label = text(QStringLiteral("Exporting..."), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLead},
                         content);
    label->setObjectName(QStringLiteral("exportingText"));
    row->addWidget(label);
    auto *dialog = new OverlayDialog(content, false);
    dialog->setObjectName(QStringLiteral("exportingDialog"));
    // The dialog is already open when it is returned, so the caller can repaint it at once.
    dialog->open();
    return dialog;
}

} // namespace

ExportDataAddon::ExportDataAddon(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("exportDataAddon"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(14);
    QLabel *heading = title(QStringLiteral("Export Data"), {.color = theme::textDark(), .size = theme::textPage}, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(heading);
    column->addWidget(br(6, this));
    const QColor ink = theme::brand();
    // The static export functions convert straight into the std::function parameter; the order of
    // these calls is the order tiles() reports: products, categories, sales.
    column->addWidget(buildExportTile(inventoryIcon(ink), QStringLiteral("Export Products"),
                                      QStringLiteral("Download products list as Excel"), &ExportLogic::exportProducts));
    column->addWidget(buildExportTile(categoryIcon(ink), QStringLiteral("Export Categories"),
                                      QStringLiteral("Download categories list as Excel"),
                                      &ExportLogic::exportCategories));
    column->addWidget(buildExportTile(salesIcon(ink), QStringLiteral("Export Sales"),
                                      QStringLiteral("Download sales history as Excel"), &ExportLogic::exportSales));
    column->addStretch(1);
}

QPushButton *ExportDataAddon::buildExportTile(const QIcon &icon, const QString &titleText, const QString &subtitle,
                                              std::function<QFuture<ExportLogic::Outcome>()> run) {
    auto *tile = new QPushButton(this);
    tile->setObjectName(QStringLiteral("exportTile"));
    tile->setAccessibleName(titleText);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setFixedHeight(78);
    tile->setAutoDefault(false);
    tile->setStyleSheet(theme::cardSheet(QStringLiteral("exportTile")) +
                        QStringLiteral("#exportTile:hover { background: %1; }").arg(theme::css(theme::brandTint(14))));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(16);
    auto *badge = new QLabel(tile);
    badge->setFixedSize(46, 46);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icon.pixmap(26, 26));
    badge->setStyleSheet(theme::iconTileSheet(theme::brandTint(28)));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = text(titleText, {.color = theme::textDark(), .fontWeight = 700, .size = theme::textLead}, tile);
    name->setObjectName(QStringLiteral("tileTitle"));
    texts->addWidget(name);
    QLabel *sub = text(subtitle, {.color = theme::textGrey(), .size = theme::textCaption}, tile);
    sub->setObjectName(QStringLiteral("tileSubtitle"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(tile);
    arrow->setPixmap(icons::chevronRight(theme::textGrey()).pixmap(20, 20));
    row->addWidget(arrow);
    // The labels let mouse events through, so a press anywhere on the tile reaches the button and
    // emits clicked.
    for (QLabel *l : {badge, name, sub, arrow}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // run is moved into the lambda, so each tile owns its export function and every click calls it
    // again to start a fresh export.
    connect(tile, &QPushButton::clicked, this, [this, run = std::move(run)] { handleExport(run); });
    tiles_ << tile;
    return tile;
}

void ExportDataAddon::handleExport(const std::function<QFuture<ExportLogic::Outcome>()> &run) {
    QPointer<OverlayDialog> dialog = openProgress();
    // A QPointer, so progressDialog reads null once the dialog object has been deleted.
    progress_ = dialog;
    // Painted now, before the export takes its first step on this thread.
    dialog->repaint();
    // The page may be deleted while the export runs; this pointer then turns null and the callback
    // stops after closing the dialog.
    QPointer<ExportDataAddon> page(this);
    // The dialog closes whatever became of the page; only a page still shown reports the outcome.
    onUiThread(run(), [dialog, page](QFuture<ExportLogic::Outcome> done) {
        if (dialog) dialog->accept();
        if (!page) return;
        // An empty outcome means success; kCancelled is dropped silently because the user chose to
        // stop; any other text is the message shown to the user.
        const ExportLogic::Outcome outcome = done.result();
        if (!outcome)
            showSuccess(QStringLiteral("Export successful!"));
        else if (*outcome != ExportLogic::kCancelled)
            showFailure(*outcome);
    });
}

} // namespace tillora
