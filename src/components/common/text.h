#pragma once

#include <optional>

#include <QColor>
#include <QLabel>
#include <QString>

namespace tillora {

enum class TextOverflow { visible, clip, ellipsis };

// Only the values given are set on the label; the rest come from the application font and palette.
struct TextStyle {
    std::optional<QColor> color{};
    std::optional<QString> fontFamily{};
    std::optional<int> fontWeight{}; // CSS weight, 100 to 900
    std::optional<double> height{};  // line height as a multiple of the size
    std::optional<TextOverflow> overflow{};
    std::optional<double> size{};    // pixels
    std::optional<Qt::Alignment> textAlign{};
};

struct TitleStyle {
    std::optional<QColor> color{};
    std::optional<double> size{};
    std::optional<Qt::Alignment> textAlign{};
};

// A label styled with exactly the given values. An ellipsis overflow elides at the right edge
// while label->text() keeps the whole text.
QLabel *text(const QString &content, const TextStyle &style = {}, QWidget *parent = nullptr);

// text() in the display font at weight 700.
QLabel *title(const QString &content, const TitleStyle &style = {}, QWidget *parent = nullptr);

// Fixed empty boxes: a vertical gap of the given height, a horizontal gap of the given width.
QWidget *br(double height, QWidget *parent = nullptr);
QWidget *brw(double width, QWidget *parent = nullptr);

} // namespace tillora
