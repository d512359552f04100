#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace tillora {

// Stands in for a page of the main navigation that is not built yet: its title and, optionally,
// lines telling what it was handed.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, const QStringList &details = {}, QWidget *parent = nullptr);

    QString title() const { return title_; }
    QStringList details() const { return details_; }

private:
    QString title_;
    QStringList details_;
};

} // namespace tillora
