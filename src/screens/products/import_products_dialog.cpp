/*
 * Builds the import dialog's widgets once and drives them from a few state fields: picked_,
 * analyzing_, importing_, status_, errors_, found_ and rowsText_. Each handler changes those
 * fields and then calls refresh, which sets every label's text and every panel's visibility from
 * them and resizes the dialog. Picking a file starts a background read of its header row, and the
 * read fills the found-columns chips. Import starts a ProductImportRun, whose signals feed the
 * progress text, the error box and the final status.
 */
#include "screens/products/import_products_dialog.h"

#include <algorithm>

#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/common/activity_spinner.h"
#include "components/common/file_picker.h"
#include "components/common/flow_layout.h"
#include "components/common/overlay_dialog.h"
#include "components/common/scroll_area.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "utils/future_failure.h"
#include "utils/outside_text.h"

namespace tillora {

namespace {
// The columns list keeps this height whatever else the dialog shows, and scrolls the rest: with the
// errors below it the dialog must still fit an 800-pixel window.
constexpr int kFormatListHeight = 200;

// Name and Price, the two columns the format list marks as required, get the dark success fill
// with on-fill text; every other found column gets the quiet fill.
QLabel *chip(const QString &name, QWidget *parent) {
    const bool key = name == u"Name" || name == u"Price";
    QLabel *label = text(name, {.fontWeight = 600, .size = theme::textCaption}, parent);
    label->setObjectName(QStringLiteral("foundChip"));
    label->setStyleSheet(theme::sheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: @radiusCard; padding: 5px 12px; }"))
                             .arg(theme::css(key ? theme::successDark() : theme::quietFill()), key ? theme::css(theme::onFill()) : theme::css(theme::ink())));
    return label;
}
} // namespace

ImportProductsDialog::ImportProductsDialog(std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("importProductsDialog"));
    setFixedWidth(600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(14);

    column->addWidget(title(QStringLiteral("Import Products from Excel"), {.color = theme::successDark(), .size = theme::textPage}, this));

    formatToggle_ = new QToolButton(this);
    formatToggle_->setObjectName(QStringLiteral("formatToggle"));
    // "&&": a single one would mark a shortcut letter.
    formatToggle_->setText(QStringLiteral("Supported Columns && Format"));
    formatToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    formatToggle_->setArrowType(Qt::RightArrow);
    formatToggle_->setCheckable(true);
    formatToggle_->setFont(theme::displayFont(theme::textLead, 600));
    formatToggle_->setStyleSheet(theme::bareToolButtonSheet());
    column->addWidget(formatToggle_);
    formatList_ = scrollArea(this, {.horizontalBar = false});
    formatList_->setObjectName(QStringLiteral("formatList"));
    formatPanel_ = new QWidget;
    auto *formats = new QVBoxLayout(formatPanel_);
    formats->setContentsMargins(16, 0, 0, 0);
    formats->setSpacing(2);
    for (const ImportColumn &c : columnAliases()) {
        const bool required = c.name == u"Name" || c.name == u"Price";
        formats->addWidget(text(c.name + (required ? QStringLiteral(" (Required)") : QString()),
                                {.fontWeight = 700, .size = theme::textCaption}, formatPanel_));
        formats->addWidget(text(QStringLiteral("Aliases: ") + c.aliases.join(QStringLiteral(", ")),
                                {.color = theme::textMuted(), .size = theme::textSmall}, formatPanel_));
    }
    formatList_->setWidget(formatPanel_);
    // Both backgrounds are turned off, so the list shows the dialog's own ground rather than the
    // viewport's fill.
    formatList_->viewport()->setAutoFillBackground(false);
    formatPanel_->setAutoFillBackground(false);
    // Takes the smaller of the cap and the panel's natural height. A short list leaves no empty
    // space below it, and a long one scrolls within 200 pixels.
    formatList_->setFixedHeight(std::min(kFormatListHeight, formatPanel_->sizeHint().height()));
    formatList_->hide();
    column->addWidget(formatList_);
    connect(formatToggle_, &QToolButton::toggled, this, [this](bool open) {
        formatToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        formatList_->setVisible(open);
        // The dialog is resized after the list is shown or hidden, so it grows or shrinks to fit.
        adjustSize();
    });

    fileButton_ = new QPushButton(this);
    fileButton_->setObjectName(QStringLiteral("selectFileButton"));
    fileButton_->setFixedHeight(46);
    fileButton_->setCursor(Qt::PointingHandCursor);
    fileButton_->setFont(theme::displayFont(theme::textLabel, 600));
    theme::setLook(fileButton_, theme::Look::outlinedButton);
    connect(fileButton_, &QPushButton::clicked, this, &ImportProductsDialog::pickFile);
    column->addWidget(fileButton_);

    foundPanel_ = new QWidget(this);
    auto *found = new QVBoxLayout(foundPanel_);
    found->setContentsMargins(0, 0, 0, 0);
    found->setSpacing(8);
    found->addWidget(text(QStringLiteral("Found Columns:"), {.fontWeight = 600, .size = theme::textTitle}, foundPanel_));
    chips_ = new QWidget(foundPanel_);
    // Built with chips_ as its parent, the flow becomes chips_'s layout, and rebuildChips reaches
    // it through chips_->layout().
    new FlowLayout(8, FlowLayout::Rows::left, chips_);
    found->addWidget(chips_);
    column->addWidget(foundPanel_);

    importButton_ = new SubmitButton([this] { importProducts(); }, false, QStringLiteral("Import Products"), false, false, this);
    importButton_->setAutoDefault(false);
    importButton_->setFixedWidth(200); // room for its label
    column->addWidget(importButton_, 0, Qt::AlignHCenter);
    progress_ = new ActivitySpinner(theme::brand(), 32, this);
    progress_->setObjectName(QStringLiteral("importProgress"));
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    activityLabel_ = text(QString(), {.color = theme::textGrey(), .size = theme::textCaption}, this);
    activityLabel_->setObjectName(QStringLiteral("importActivity"));
    column->addWidget(activityLabel_, 0, Qt::AlignHCenter);

    statusLabel_ = text(QString(), {.fontWeight = 700, .size = theme::textBody}, this);
    statusLabel_->setObjectName(QStringLiteral("importStatus"));
    statusLabel_->setWordWrap(true);
    column->addWidget(statusLabel_);

    errorsPanel_ = new QWidget(this);
    auto *errors = new QVBoxLayout(errorsPanel_);
    errors->setContentsMargins(0, 0, 0, 0);
    errors->setSpacing(6);
    errors->addWidget(text(QStringLiteral("Errors:"), {.color = theme::failure(), .fontWeight = 700, .size = theme::textBody}, errorsPanel_));
    errorBox_ = new QPlainTextEdit(errorsPanel_);
    errorBox_->setObjectName(QStringLiteral("importErrors"));
    errorBox_->setReadOnly(true);
    errorBox_->setFixedHeight(100);
    errorBox_->setStyleSheet(theme::sheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: @radiusTag;"
                                            " color: %3; font-size: @textSmall; }"))
                                 .arg(theme::css(theme::quietGround()), theme::css(theme::quietFillStrong()), theme::css(theme::failure())));
    errors->addWidget(errorBox_);
    column->addWidget(errorsPanel_);
    // The first refresh sets the starting look: "Select File", and no chips, status or errors.
    refresh();
}

void ImportProductsDialog::refresh() {
    // Only the file's name is shown on the button, not its folder.
    fileButton_->setText(picked_ ? QFileInfo(*picked_).fileName() : QStringLiteral("Select File"));
    // The chips appear only when a file is picked and at least one known column was found in it.
    foundPanel_->setVisible(picked_ && !found_.isEmpty());
    // While a run is going, the spinner takes the import button's place.
    importButton_->setVisible(!importing_);
    progress_->setVisible(importing_);
    // Import progress takes priority over the analysis message. With neither, the label is empty
    // and hidden.
    const QString activity = importing_ ? rowsText_ : analyzing_ ? QStringLiteral("Reading columns...") : QString();
    activityLabel_->setText(activity);
    activityLabel_->setVisible(!activity.isEmpty());
    statusLabel_->setVisible(status_.has_value());
    if (status_) {
        statusLabel_->setText(*status_);
        // The colour comes from the status text itself: any message containing "Error" is red, any
        // other is green.
        const QColor colour = status_->contains(QStringLiteral("Error")) ? theme::failure() : theme::successDark();
        statusLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(theme::css(colour)));
    }
    errorsPanel_->setVisible(!errors_.isEmpty());
    adjustSize();
}

void ImportProductsDialog::rebuildChips() {
    QLayout *flow = chips_->layout();
    // Taking item 0 until none is left empties the flow. Each chip widget is deleted along with
    // its layout item, so none is left behind under chips_.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &name : found_) flow->addWidget(chip(name, chips_));
}

void ImportProductsDialog::pickFile() {
    std::optional<QString> path;
    try {
        // The file chooser is limited to xlsx. An exception from it is logged, and the dialog is
        // left as it was.
        path = chooseFile(QStringLiteral("Select File"), QStringLiteral("xlsx"));
    } catch (const std::exception &e) {
        qDebug().noquote() << "Error picking file: " + QString::fromUtf8(e.what());
        return;
    }
    // Cancelling the chooser leaves the previous file, status and errors in place.
    if (!path) {
        qDebug().noquote() << "No file selected";
        return;
    }
    picked_ = *path;
    // A new file clears the last import's status and errors before its columns are read.
    status_.reset();
    errors_.clear();
    errorBox_->clear();
    refresh();
    // Until this read succeeds, the chips still show the columns of the previous file.
    analyzeFile(*path);
}

void ImportProductsDialog::analyzeFile(const QString &path) {
    analyzing_ = true;
    refresh();
    // With the dialog as context, the callback runs on the dialog's thread once the header read
    // finishes.
    whenDone(this, readHeaderRowInBackground(path), [this, path](QFuture<xlsx::HeaderRow> read) {
        // A file picked since has its own read under way.
        if (picked_ != path) return;
        // Only the read for the current file clears the flag. A stale read returns before this
        // line, and the newer read clears it later.
        analyzing_ = false;
        // failureOf gives a reason when the read failed. The reason is only logged, so the status
        // label does not change.
        if (const auto reason = failureOf(read)) {
            qDebug().noquote() << "Error analyzing file: " + escapedForDebug(*reason);
        } else {
            found_ = foundColumns(read.result());
            rebuildChips();
        }
        refresh();
        // Emitted after a failed read as well as a successful one.
        emit analyzed();
    });
}

void ImportProductsDialog::importProducts() {
    // Nothing happens with no file picked or with a run already going, so a second press cannot
    // start a second run.
    if (!picked_ || importing_) return;
    importing_ = true;
    // refresh shows this text while importing_ is set, until the first rowsWalked signal replaces
    // it.
    rowsText_ = QStringLiteral("Reading file...");
    status_.reset();
    errors_.clear();
    errorBox_->clear();
    refresh();
    // onDone_ is passed to the run; the dialog's own finished handler below never calls it.
    ProductImportRun *run = ProductImportRun::start(*picked_, onDone_);
    // Connected with the dialog as context: once it is gone the run carries on alone.
    connect(run, &ProductImportRun::errorLine, this, [this](const QString &line) {
        errors_.append(line);
        errorBox_->appendPlainText(line);
        // Only the first line needs a refresh, which shows the errors panel; later lines are just
        // appended to the box already visible.
        if (errors_.size() == 1) refresh();
    });
    connect(run, &ProductImportRun::rowsWalked, this, [this](qint64 walked, qint64 total) {
        // Counts use English group separators: 12345 walked of 67890 reads "12,345 of 67,890
        // rows".
        const QLocale english(QLocale::English);
        rowsText_ = QStringLiteral("%1 of %2 rows").arg(english.toString(walked), english.toString(total));
        refresh();
    });
    // The second argument is ignored, because each error line has already arrived through
    // errorLine.
    connect(run, &ProductImportRun::finished, this, [this](const ImportOutcome &outcome, const QStringList &) {
        status_ = outcome.status();
        importing_ = false;
        // Clearing the file puts the button back to "Select File", and a further Import press does
        // nothing until a file is picked again.
        picked_.reset();
        refresh();
        emit importFinished();
    });
}

OverlayDialog *showImportProductsDialog(std::function<void()> onDone) {
    // The dialog is made without a parent and handed to OverlayDialog. The returned pointer lets a
    // caller keep track of the open dialog.
    auto *dialog = new OverlayDialog(new ImportProductsDialog(std::move(onDone)));
    dialog->open();
    return dialog;
}

} // namespace tillora
