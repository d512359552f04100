#pragma once

#include <QObject>
#include <QString>

namespace tillora {

// The one application-wide controller: the shop kind and the currency, read once at start-up.
// Later changes of the settings do not reach it.
class MainController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString shopType READ shopType NOTIFY shopTypeChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY currencyChanged)
public:
    explicit MainController(QObject *parent = nullptr);

    QString shopType() const { return shopType_; }
    QString currency() const { return currency_; }

    // Copies the two settings from the main box.
    void loadSettings();

    // Creates the controller, puts it into the application context and loads the settings.
    static MainController &registerInContext();

signals:
    void shopTypeChanged(const QString &shopType);
    void currencyChanged(const QString &currency);

private:
    QString shopType_ = QStringLiteral("cafteria");
    QString currency_ = QStringLiteral("AED");
};

} // namespace tillora
