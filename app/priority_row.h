#pragma once
// A row of short texts for a narrow bar: each piece keeps its whole text while
// the row is wide enough; when it is not, the pieces give way one after the
// other, least important first, ending their text with an ellipsis. The row
// never asks for more width than an ellipsis a piece.

#include <QLabel>
#include <QLayout>
#include <QList>

// A label whose text ends with an ellipsis when it is narrower than its
// text; text() stays whole.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Eliding shapes the whole text: done again only when the text, the
    // width or the font changed, not on every paint.
    QString elidedFrom_;
    int elidedWidth_ = -1;
    QString elided_;
};

class TPriorityRowLayout : public QLayout {
public:
    explicit TPriorityRowLayout(QWidget* parent = nullptr);
    ~TPriorityRowLayout() override;

    // Lower ranks give way first.
    void AddWidget(QWidget* widget, int rank);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    struct TPiece {
        QLayoutItem* item;
        int rank;
    };
    QSize Total(bool minimum) const;

    QList<TPiece> items_;
};
