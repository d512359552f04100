#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

namespace tillora {

class TableCard;

// The cards of one section in 6 columns of square cells, 20 apart, in the order given. Its height
// follows its width, so it sits in a scroll area.
class TableGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    static constexpr int kGap = 20;

    explicit TableGrid(QWidget *parent = nullptr);

    // Takes the cards as children, in order; the old ones are deleted.
    void setCards(std::vector<TableCard *> cards);
    const std::vector<TableCard *> &cards() const { return cards_; }
    int cellSize() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    static int cellFor(int width);

    std::vector<TableCard *> cards_;
};

} // namespace tillora
