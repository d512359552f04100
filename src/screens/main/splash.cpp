/*
 * Runs the staff sign-in screen. Splash reads the staff list and shows a StaffCard for each
 * member, or a "No Staffs Found" layout when there are none; it rebuilds whenever the staff box
 * reports a change. A card's click reaches loginUser, which opens an OverlayDialog around a
 * PinDialog. The dialog's keypad fills a read-only field, and submit() checks it against the
 * stored PIN, stores the user id, closes the dialog and replaces the navigation stack with an
 * IndexPage.
 */
#include "screens/main/splash.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "components/common/messages.h"
#include "components/common/icons.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "controllers/app_context.h"
#include "controllers/product_catalogue.h"
#include "db/app_user_db.h"
#include "db/dbs.h"
#include "kevra/box/box_listenable.h"
#include "receipts/receipt_sections.h"
#include "components/common/flow_layout.h"
#include "screens/main/index_page.h"
#include "screens/main/shell_style.h"
#include "services/entry_initialization.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Shorthand for a body-text label with a size, a colour and a weight, which is 400 unless given.
QLabel *plain(const QString &content, double size, const QColor &color, int weight = 400) {
    TextStyle style;
    style.color = color;
    style.size = size;
    style.fontWeight = weight;
    return text(content, style);
}

// A centred, word-wrapped title label, used for the store name, the address and the notices, so
// that long values wrap rather than widen the page.
QLabel *heading(const QString &content, double size, const QColor &color) {
    TitleStyle style;
    style.color = color;
    style.size = size;
    style.textAlign = Qt::AlignCenter;
    QLabel *label = title(content, style);
    label->setWordWrap(true);
    return label;
}

// A 60-pixel square holding the name's first letter in upper case; an empty name gives an empty
// badge. The border radius comes from theme::pill(60).
QLabel *avatar(const QString &username) {
    auto *label = new QLabel(username.isEmpty() ? QString() : username.left(1).toUpper());
    label->setObjectName(QStringLiteral("avatar"));
    label->setFixedSize(60, 60);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(theme::displayFont(theme::textFigure, 700));
    label->setStyleSheet(theme::sheet(QStringLiteral("QLabel#avatar { background: @brand/26; color: @brand; border-radius: %1px; }")).arg(theme::pill(60)));
    return label;
}

} // namespace

// ---- StaffCard ----

StaffCard::StaffCard(const AppUser &user, QWidget *parent) : QFrame(parent), user_(user) {
    setObjectName(QStringLiteral("staffCard"));
    setFixedWidth(150);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(theme::cardSheet(QStringLiteral("staffCard"), theme::radiusCard, theme::cardBorder()));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(theme::shadow(28));
    setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 18, 12, 16);
    column->setSpacing(0);
    column->addWidget(avatar(user.username), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    QLabel *name = plain(user.username, 15, theme::textDark(), 700);
    name->setObjectName(QStringLiteral("staffName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    column->addSpacing(2);
    QLabel *role = plain(user.role.toUpper(), 12, theme::textMuted());
    role->setObjectName(QStringLiteral("staffRole"));
    role->setAlignment(Qt::AlignCenter);
    column->addWidget(role);
}

void StaffCard::mouseReleaseEvent(QMouseEvent *event) {
    // The click fires only when the left button is released over the card, so pressing and then
    // dragging off the card cancels the sign-in.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(user_);
    QFrame::mouseReleaseEvent(event);
}

// ---- PinDialog ----

PinDialog::PinDialog(const AppUser &user, QWidget *parent) : QWidget(parent), user_(user) {
    setObjectName(QStringLiteral("pinDialog"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    titleRow->addWidget(avatar(user.username));
    QLabel *titleLine = plain(QStringLiteral("Enter PIN for ") + user.username, 16, theme::textDark());
    titleLine->setObjectName(QStringLiteral("pinTitle"));
    titleRow->addWidget(titleLine, 1);
    column->addLayout(titleRow);
    column->addSpacing(20);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("pinField"));
    // The field is read-only and cannot take focus, so the keyboard cannot type into it. The
    // NumericKeypad built below is handed this field to fill.
    field_->setReadOnly(true);
    field_->setEchoMode(QLineEdit::Password);
    field_->setAlignment(Qt::AlignCenter);
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    // No selection and no typing: the keypad is the only input.
    field_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont fieldFont = field_->font();
    fieldFont.setPixelSize(theme::textFigure);
    fieldFont.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    field_->setFont(fieldFont);
    field_->setFixedHeight(56);
    theme::setLook(field_, theme::Look::field);
    field_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }")); // a round dot
    column->addWidget(field_);
    column->addSpacing(20);
    keypad_ = new NumericKeypad(field_, this);
    column->addWidget(keypad_);
    column->addSpacing(20);

    login_ = new QPushButton(QStringLiteral("LOGIN"), this);
    login_->setObjectName(QStringLiteral("loginButton"));
    login_->setFixedHeight(50);
    login_->setCursor(Qt::PointingHandCursor);
    login_->setFont(theme::displayFont(theme::textTitle, 700));
    login_->setStyleSheet(theme::filledButtonSheet(theme::brand()));
    connect(login_, &QPushButton::clicked, this, &PinDialog::submit);
    column->addWidget(login_);
}

void PinDialog::submit() {
    // A wrong entry also clears the field, so the next attempt starts with no digits.
    if (field_->text() != user_.pin) {
        showFailure(QStringLiteral("Incorrect PIN"));
        field_->clear();
        return;
    }
    // Started, not awaited: the box index holds the id at once, so the navigation reads it.
    MainDB::setCurrentUserId(user_.id).onFailed(qApp, [] { qDebug() << "Could not store the signed-in staff id"; });
    // Walks up the parents to the nearest OverlayDialog and accepts it, so the dialog closes
    // before the screens are swapped. If no such parent exists, the sign-in still goes on.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            dialog->accept();
            break;
        }
    // replaceAll drops the whole screen stack, this Splash included, in favour of the new
    // IndexPage. With no navigator in the context, the page is never created.
    if (RootNavigator *navigator = AppContext::instance().navigator()) navigator->replaceAll(new IndexPage);
}

// ---- Splash ----

Splash::Splash(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginUser"));
    theme::fillWithPageGround(this);
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    // The listenable is owned for the screen's lifetime, and each change to the staff box calls
    // build() again.
    staffChanges_ = DB::staffs().listenable();
    connect(staffChanges_.get(), &kevra::BoxListenable::changed, this, &Splash::build);
    build();
    // First build: the receipt cache is emptied before the entry initialisation can fill it again.
    PrintImageCache::clear();
    onEntryInitialization();
    // The counter's catalogue is read while the staff pick their name, after the first paint.
    ProductCatalogue *catalogue = &ProductCatalogue::shared();
    // A zero-delay timer runs once control returns to the event loop. Because the catalogue is the
    // context object, the call is dropped if the catalogue is destroyed first.
    QTimer::singleShot(0, catalogue, [catalogue] { catalogue->start(); });
}

Splash::~Splash() = default;

void Splash::loginUser(const AppUser &user) {
    // When a main window is registered, the dialog gets no parent; otherwise it is parented to
    // this screen's window. The dialog is opened and not waited on.
    auto *dialog = new OverlayDialog(new PinDialog(user), true, AppContext::instance().mainWindow() ? nullptr : window());
    dialog->open();
}

void Splash::build() {
    std::vector<AppUser> users;
    // On a failed read, users stays empty, so the empty layout is shown after the failure message.
    if (ReadResult<std::vector<AppUser>> read = AppUserDB::getPosUsers(); read.ok()) {
        users = std::move(*read.value);
    } else {
        qDebug() << "Staff list unreadable:" << read.error;
        // The empty layout alone would say that no staff exist.
        showFailure(readFailureText(QStringLiteral("staff"), read.error));
    }
    // The layout follows the list too, so staff provisioned while the screen is shown get their cards.
    if (content_) {
        // The old content leaves the layout and is hidden at once, so it never shows beside the
        // new content. It is deleted only once control returns to the event loop.
        root_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    emptyLayout_ = users.empty();
    // emptyLayout_ is the value that showsEmptyLayout() reports.
    content_ = emptyLayout_ ? buildEmptyLayout() : buildCardsLayout(users);
    root_->addWidget(content_);
}

QWidget *Splash::buildCardsLayout(const std::vector<AppUser> &users) {
    auto *scroll = scrollArea(this);
    scroll->setObjectName(QStringLiteral("staffScroll"));
    scroll->setStyleSheet(theme::scrollGroundSheet());
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(40, 0, 40, 40);
    column->setSpacing(0);
    column->addSpacing(50);
    column->addWidget(shell::logoPicture(60, body), 0, Qt::AlignHCenter);
    column->addSpacing(50);

    // Both values are optional. A throw leaves the value being read, and any read after it, unset,
    // so the header simply omits them.
    std::optional<QString> name, address;
    try {
        name = MainDB::storeName();
        address = MainDB::storeAddress();
    } catch (const std::exception &e) {
        qDebug() << "Store profile unreadable:" << e.what();
        showFailure(readFailureText(QStringLiteral("the store profile"), QString::fromUtf8(e.what())));
    }
    // A one-character profile value is no name.
    if (name && name->size() > 1) {
        QLabel *label = heading(*name, 30, theme::textDark());
        label->setObjectName(QStringLiteral("storeName"));
        column->addWidget(label);
    }
    if (address && address->size() > 1) {
        QLabel *label = heading(*address, 16, theme::accentBlueGrey());
        label->setObjectName(QStringLiteral("storeAddress"));
        column->addWidget(label);
    }
    column->addSpacing(30);
    column->addWidget(heading(QStringLiteral("Select Staff"), 20, theme::textMuted()));
    column->addSpacing(10);

    auto *cards = new QWidget(body);
    cards->setObjectName(QStringLiteral("staffCards"));
    // Wraps the 150-pixel cards into centred rows with 20 pixels between them.
    auto *flow = new FlowLayout(20, FlowLayout::Rows::centred, cards);
    flow->setContentsMargins(10, 10, 10, 10); // room for the card shadows
    for (const AppUser &user : users) {
        auto *card = new StaffCard(user, cards);
        // Each card's click opens the PIN dialog for the user the card was built with.
        connect(card, &StaffCard::clicked, this, &Splash::loginUser);
        flow->addWidget(card);
    }
    column->addWidget(cards);
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget *Splash::buildEmptyLayout() {
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("emptyStaff"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(0);
    column->addStretch(20); // a fifth of the height above the logo, a tenth below the line
    column->addWidget(shell::logoPicture(80, body), 0, Qt::AlignHCenter);
    QLabel *tagline = plain(QStringLiteral("Smarter Billing"), 18, theme::textMuted());
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline);
    // The stretch weights 20, 10 and 70 add up to 100, so the three gaps take those shares of the
    // spare height, while the logo, the texts and the 20- and 6-pixel spacings keep their own
    // sizes.
    column->addStretch(10);
    column->addSpacing(20);
    QLabel *none = heading(QStringLiteral("No Staffs Found"), 20, theme::dangerDeep());
    none->setObjectName(QStringLiteral("noStaff"));
    column->addWidget(none);
    column->addSpacing(6);
    column->addWidget(heading(QStringLiteral("Please Add Staff from Tillora Dashboard"), 16, theme::textMuted()));
    // The largest share goes below the notice, which keeps the whole block in the upper part of
    // the screen.
    column->addStretch(70);
    return body;
}

} // namespace tillora
