#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <QPushButton>

#include "components/common/theme.h"

namespace tillora {

struct PrimaryButtonOptions {
    QColor backgroundColor = theme::brand();
};

// A filled rounded button, white icon before a white label; always enabled.
QPushButton *primaryButton(const QIcon &icon, const QString &label, std::function<void()> onPressed,
                           const PrimaryButtonOptions &options = {}, QWidget *parent = nullptr);

// The flat text button dialogs put beside their primary button ("Cancel").
QPushButton *textButton(const QString &label, const QColor &color = theme::textDark(), QWidget *parent = nullptr);

// The 42-high rounded button of a page header ("Add Customer", "Add Credit"): filled with the
// brand colour and raised, or outlined in it.
enum class HeaderButtonStyle { filled, outlined };
QPushButton *headerButton(const QIcon &icon, const QString &label, HeaderButtonStyle style, int iconSize = 20,
                          QWidget *parent = nullptr);

} // namespace tillora
