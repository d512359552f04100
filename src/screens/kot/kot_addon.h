#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "models/kot_option.h"

class QPushButton;
class QScrollArea;

namespace tillora {

class LoadStateView;
class OverlayDialog;

// "KOT Options Management": the top-level options ("Parent Items") and, on one tab per top-level
// option, the options under it. The list is read when the screen is built and after each change
// made here.
class KotAddon : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kRootTab = "ROOT_TAB";

    explicit KotAddon(QWidget *parent = nullptr);

    void reload();
    // "ROOT_TAB" or the id of a top-level option.
    QString selectedTab() const { return selected_; }
    void selectTab(const QString &tab);
    // The options of the selected tab, in stored order.
    std::vector<KotOption> shownOptions() const;
    const std::vector<KotOption> &options() const { return options_; }

    OverlayDialog *showOptionDialog(const std::optional<KotOption> &optionToEdit = std::nullopt,
                                    const std::optional<QString> &defaultParentId = std::nullopt);
    OverlayDialog *confirmDelete(const KotOption &option);

    QPushButton *addButton() const { return add_; }
    QList<QPushButton *> tabButtons() const { return tabs_; }
    QList<QWidget *> cards() const { return cards_; }
    LoadStateView *stateView() const { return state_; }

private:
    QPushButton *buildCategoryCard(const KotOption *option, QWidget *parent);
    QWidget *buildItemCard(const KotOption &option, QWidget *parent);
    void rebuild();
    void store(const KotOption &option, bool editing);

    std::vector<KotOption> options_;
    QString selected_ = QString::fromLatin1(kRootTab);
    QPushButton *add_;
    QScrollArea *scroll_;
    QList<QPushButton *> tabs_;
    QList<QWidget *> cards_;
    LoadStateView *state_ = nullptr;
};

} // namespace tillora
