/*
 * Builds the add and edit dialogs for sections and tables: each hands a form body to
 * showFormDialog with a row of buttons whose callbacks act on the OverlayDialog they were pressed
 * in. Writes go through TableDB inside attempt. Adding and the table save close at once and only
 * report a failed write later through reportFailure, while the section rename and both deletes
 * keep their dialog open until the write is known to have worked. Deletes first count the open
 * orders at the tables concerned to word a confirmation, and QPointer guards keep a finished write
 * from closing a dialog that is already gone. Capacity text is checked by capacityRefusal before
 * capacityFromText turns it into a number.
 */
#include "screens/tables/table_forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "controllers/order_lifecycle.h"
#include "db/table_db.h"
#include "screens/tables/form_dialog.h"
#include "utils/future_failure.h"
#include "utils/millis_id.h"
#include "utils/number_field.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// A bare column with no margins and 6 px spacing; callers add widgets through its layout(), as the
// delete confirmations do.
QWidget *formBody() {
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return form;
}

// Word wrap lets long warnings, with their counts and names, break across lines instead of
// widening the dialog.
QLabel *message(const QString &content, QWidget *parent) {
    QLabel *label = text(content, {.color = theme::textDark(), .size = theme::textLabel, .textAlign = Qt::AlignCenter}, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("dialogText"));
    return label;
}

// Deletes the table and closes the dialogs only once the delete is known to have worked; on
// failure both stay open with a message asking for Delete again. The dialogs are QPointers because
// either may close while the write runs, and a null confirmation, as in the path with no open
// orders, is skipped.
void deleteTableThenClose(const QString &id, QPointer<OverlayDialog> dialog, QPointer<OverlayDialog> confirmation) {
    onUiThread(deleteTable(id), [dialog, confirmation](QFuture<void> deleted) {
        if (const std::optional<QString> error =
                notStoredFailure(deleted, QStringLiteral("the table was not deleted"), QStringLiteral("press Delete again"))) {
            showFailure(*error);
            return;
        }
        // The confirmation closes before the edit dialog it sits over.
        if (confirmation) confirmation->accept();
        if (dialog) dialog->accept();
    });
}

} // namespace

// A reading that is not a number gives 4, the form's default, e.g. "6" stores 6. Out-of-range text
// does not reach this from the dialogs, since both check capacityRefusal first.
qint64 capacityFromText(const QString &text) {
    const NumberReading r = readNumber(text, countField(QStringLiteral("Capacity")));
    return r.isNumber() ? qint64(r.value) : 4;
}

// Only an out-of-range reading is refused; any other non-number passes and becomes 4 in
// capacityFromText, so both functions must read with the same Capacity field.
std::optional<QString> capacityRefusal(const QString &text) {
    const NumberReading r = readNumber(text, countField(QStringLiteral("Capacity")));
    return r.kind == NumberReading::Kind::outOfRange ? std::optional<QString>(r.message) : std::nullopt;
}

// The caller does not wait; success shows nothing, and a failure shows what together with the
// reason.
void reportFailure(QFuture<void> write, const QString &what) {
    onUiThread(std::move(write), [what](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) showFailure(what, *error);
    });
}

OverlayDialog *showAddSectionDialog() {
    QWidget *form = formBody();
    QLineEdit *name = formField(QStringLiteral("Section Name"), {}, form);
    name->setObjectName(QStringLiteral("sectionName"));
    OverlayDialog *dialog = showFormDialog(
        QStringLiteral("Add Section"), theme::brand(), form,
        {{QStringLiteral("Cancel"), [](OverlayDialog &d) { d.reject(); }, theme::textDark()},
         {QStringLiteral("Add"),
          [name](OverlayDialog &d) {
              // An empty name saves nothing but still closes the dialog.
              if (!name->text().isEmpty()) {
                  // A fresh time-based id, with the accent blue stored as its rgba packed into an
                  // integer.
                  const Section section{nextMillisIdText(), name->text(), qint64(theme::accentBlue().rgba())};
                  reportFailure(attempt([&] { return TableDB::saveSection(section); }),
                                QStringLiteral("Could not add the section"));
              }
              // Closes without waiting for the save; a failure surfaces afterwards through
              // reportFailure.
              d.accept();
          },
          theme::brand(), true}});
    name->setFocus(Qt::PopupFocusReason);
    return dialog;
}

OverlayDialog *showEditSectionDialog(const Section &section, std::function<void()> onDeleted) {
    QWidget *form = formBody();
    QLineEdit *name = formField(QStringLiteral("Section Name"), section.name, form);
    name->setObjectName(QStringLiteral("sectionName"));
    // Runs when Delete is pressed in the edit dialog, which stays open behind the confirmation.
    auto confirmDelete = [section, onDeleted](OverlayDialog &editDialog) {
        // Guarded, since the edit dialog may be closed before the delete finishes.
        QPointer<OverlayDialog> edit(&editDialog);
        // Their open orders stay: they lose the table and wait among the counter's saved orders.
        const ReadResult<int> counted = readOrError([&] {
            int orders = 0;
            for (const RestaurantTable &t : TableDB::getTablesBySection(section.id).valueOrThrow())
                orders += openOrdersAt(t.id);
            return orders;
        });
        // An unreadable count only drops the order sentence; e.g. 3 open orders gives "Their 3
        // open orders will move…", 1 gives "order".
        const int open = counted.ok() ? *counted.value : 0;
        QWidget *body = formBody();
        QString warning = QStringLiteral("This will delete all tables in this section.");
        if (open > 0)
            warning += QStringLiteral(" Their %1 open %2 will move to the held orders under %3.")
                           .arg(open)
                           .arg(open == 1 ? QStringLiteral("order") : QStringLiteral("orders"), heldOrdersPlace());
        // Not known to hold no orders: the owner is told why the count is missing.
        if (!counted.ok()) warning += QLatin1Char(' ') + readFailureText(QStringLiteral("the orders"), counted.error);
        body->layout()->addWidget(message(warning, body));
        showFormDialog(
            QStringLiteral("Delete Section?"), theme::textDark(), body,
            {{QStringLiteral("Cancel"), [](OverlayDialog &d) { d.reject(); }, theme::textDark()},
             {QStringLiteral("Delete"),
              [section, onDeleted, edit](OverlayDialog &confirm) {
                  QPointer<OverlayDialog> confirmation(&confirm);
                  // Only a stored delete continues: onDeleted runs first so the screen can drop
                  // its state for the section, then both dialogs close; a failure leaves them open
                  // for another try.
                  onUiThread(deleteSection(section.id), [onDeleted, edit, confirmation](QFuture<void> deleted) {
                      if (const std::optional<QString> failure = notStoredFailure(
                              deleted, QStringLiteral("the section was not deleted"), QStringLiteral("press Delete again"))) {
                          showFailure(*failure);
                          return;
                      }
                      if (onDeleted) onDeleted();
                      if (confirmation) confirmation->accept();
                      if (edit) edit->accept();
                  });
              },
              theme::failure(), true}});
    };
    // The buttons run Delete, Cancel, Save from left to right.
    OverlayDialog *dialog = showFormDialog(
        QStringLiteral("Edit Section"), theme::brand(), form,
        {{QStringLiteral("Delete"), confirmDelete, theme::failure()},
         {QStringLiteral("Cancel"), [](OverlayDialog &d) { d.reject(); }, theme::textDark()},
         {QStringLiteral("Save"),
          [section, name](OverlayDialog &d) {
              // An empty name leaves the section unchanged and just closes.
              if (name->text().isEmpty()) {
                  d.accept();
                  return;
              }
              // Keeps the id and colour, so a rename changes only the name.
              const Section renamed{section.id, name->text(), section.color};
              // The edit dialog stays open until the save is known; a failure keeps it open with
              // the message, and the guard skips a dialog that closed meanwhile.
              QPointer<OverlayDialog> guard(&d);
              onUiThread(attempt([&] { return TableDB::saveSection(renamed); }), [guard](QFuture<void> saved) {
                  if (const std::optional<QString> error = failureOf(saved)) {
                      showFailure(QStringLiteral("Could not save the section"), *error);
                      return;
                  }
                  if (guard) guard->accept();
              });
          },
          theme::brand(), true}});
    name->setFocus(Qt::PopupFocusReason);
    return dialog;
}

OverlayDialog *showAddTableDialog(const QString &sectionId) {
    QWidget *form = formBody();
    QLineEdit *name = formField(QStringLiteral("Table Name"), {}, form);
    name->setObjectName(QStringLiteral("tableName"));
    QLineEdit *capacity = formField(QStringLiteral("Capacity"), QStringLiteral("4"), form);
    capacity->setObjectName(QStringLiteral("tableCapacity"));
    capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    OverlayDialog *dialog = showFormDialog(
        QStringLiteral("Add Table"), theme::brand(), form,
        {{QStringLiteral("Cancel"), [](OverlayDialog &d) { d.reject(); }, theme::textDark()},
         {QStringLiteral("Add"),
          [sectionId, name, capacity](OverlayDialog &d) {
              // An out-of-range capacity refuses before anything else and leaves the dialog open
              // with its text.
              if (const std::optional<QString> refusal = capacityRefusal(capacity->text())) return showFailure(*refusal);
              // An empty name closes without saving, even with a valid capacity.
              if (!name->text().isEmpty()) {
                  RestaurantTable table;
                  table.id = nextMillisIdText();
                  table.name = name->text();
                  table.sectionId = sectionId;
                  table.capacity = capacityFromText(capacity->text());
                  // A new table always starts available.
                  table.status = TableStatus::available;
                  reportFailure(attempt([&] { return TableDB::saveTable(table); }), QStringLiteral("Could not add the table"));
              }
              d.accept();
          },
          theme::brand(), true}});
    name->setFocus(Qt::PopupFocusReason);
    return dialog;
}

OverlayDialog *showEditTableDialog(const RestaurantTable &table) {
    QWidget *form = formBody();
    QLineEdit *name = formField(QStringLiteral("Table Name"), table.name, form);
    name->setObjectName(QStringLiteral("tableName"));
    QLineEdit *capacity = formField(QStringLiteral("Capacity"), QString::number(table.capacity), form);
    capacity->setObjectName(QStringLiteral("tableCapacity"));
    capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    auto remove = [table](OverlayDialog &d) {
        QPointer<OverlayDialog> edit(&d);
        // A table with open orders asks first: they stay stored, but leave the floor plan.
        const ReadResult<int> counted = readOrError([&] { return openOrdersAt(table.id); });
        // If the count cannot be read, the order ids the table held when the dialog opened stand
        // in, e.g. two ids give "has 2 open orders".
        const int open = counted.ok() ? *counted.value : int(table.activeOrderIds.size());
        // With no open orders the table is deleted straight away, without a confirmation, and only
        // the edit dialog closes.
        if (open == 0) {
            deleteTableThenClose(table.id, edit, nullptr);
            return;
        }
        QWidget *body = formBody();
        // For one order this reads "T1 has 1 open order. Deleting the table keeps it: it moves to
        // the held orders under …".
        body->layout()->addWidget(message(
            QStringLiteral("%1 has %2 open %3. Deleting the table keeps %4: %5 to the held orders under %6.")
                .arg(table.name)
                .arg(open)
                .arg(open == 1 ? QStringLiteral("order") : QStringLiteral("orders"),
                     open == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                     open == 1 ? QStringLiteral("it moves") : QStringLiteral("they move"), heldOrdersPlace()),
            body));
        const QString id = table.id;
        showFormDialog(QStringLiteral("Delete Table?"), theme::textDark(), body,
                       {{QStringLiteral("Cancel"), [](OverlayDialog &c) { c.reject(); }, theme::textDark()},
                        {QStringLiteral("Delete"),
                         [id, edit](OverlayDialog &c) { deleteTableThenClose(id, edit, QPointer<OverlayDialog>(&c)); },
                         theme::failure(), true}});
    };
    OverlayDialog *dialog = showFormDialog(
        QStringLiteral("Edit Table"), theme::brand(), form,
        {{QStringLiteral("Delete"), remove, theme::failure()},
         {QStringLiteral("Cancel"), [](OverlayDialog &d) { d.reject(); }, theme::textDark()},
         {QStringLiteral("Save"),
          [table, name, capacity](OverlayDialog &d) {
              // Same refusal as in Add: the dialog stays open and nothing is saved.
              if (const std::optional<QString> refusal = capacityRefusal(capacity->text())) return showFailure(*refusal);
              if (!name->text().isEmpty()) {
                  // From the stored table: an order attached since the dialog opened must stay listed.
                  const ReadResult<std::optional<RestaurantTable>> stored =
                      readOrError([&] { return TableDB::getTable(table.id); });
                  // A failed read or a table no longer stored falls back to the snapshot; copyWith
                  // then changes only capacity and name.
                  const RestaurantTable current = stored.ok() && *stored.value ? **stored.value : table;
                  const RestaurantTable changed =
                      current.copyWith({.capacity = capacityFromText(capacity->text()), .name = name->text()});
                  reportFailure(attempt([&] { return TableDB::saveTable(changed); }),
                                QStringLiteral("Could not save the table"));
              }
              // Closes without waiting; a failed save is reported later.
              d.accept();
          },
          theme::brand(), true}});
    name->setFocus(Qt::PopupFocusReason);
    return dialog;
}

} // namespace tillora
