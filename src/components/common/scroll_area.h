#pragma once

class QScrollArea;
class QWidget;

namespace tillora {

struct ScrollAreaOptions {
    bool horizontalBar = true; // false: the content follows the width and never scrolls sideways
    bool verticalBar = true;
    bool transparent = false;  // the page's ground shows through around the content
};

// A frameless scroll area whose content is resized with it: the one the screens' lists sit in.
QScrollArea *scrollArea(QWidget *parent, const ScrollAreaOptions &options = {});

} // namespace tillora
