#include "app/priority_row.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <numeric>

QSize TElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + margins.left() +
                margins.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect().marginsRemoved({margin(), margin(), margin(), margin()});
    if (area.width() != elidedWidth_ || text() != elidedFrom_) {
        elidedFrom_ = text();
        elidedWidth_ = area.width();
        elided_ = fontMetrics().elidedText(elidedFrom_, Qt::ElideRight, elidedWidth_);
    }
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          elided_, foregroundRole());
}

void TElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        elidedWidth_ = -1;
    }
    QLabel::changeEvent(event);
}

TPriorityRowLayout::TPriorityRowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(8);
}

TPriorityRowLayout::~TPriorityRowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TPriorityRowLayout::AddWidget(QWidget* widget, int rank) {
    addWidget(widget);
    items_.back().rank = rank;
}

void TPriorityRowLayout::addItem(QLayoutItem* item) {
    items_.append({item, 0});
}

QLayoutItem* TPriorityRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[index].item : nullptr;
}

QLayoutItem* TPriorityRowLayout::takeAt(int index) {
    return index >= 0 && index < count() ? items_.takeAt(index).item : nullptr;
}

QSize TPriorityRowLayout::Total(bool minimum) const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const TPiece& piece : items_) {
        if (piece.item->isEmpty()) {
            continue;
        }
        const QSize size = minimum ? piece.item->minimumSize() : piece.item->sizeHint();
        width += size.width();
        height = std::max(height, size.height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    return {width + std::max(shown - 1, 0) * spacing() + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

QSize TPriorityRowLayout::sizeHint() const {
    return Total(false);
}

QSize TPriorityRowLayout::minimumSize() const {
    return Total(true);
}

void TPriorityRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<TPiece> shown;
    for (const TPiece& piece : items_) {
        if (!piece.item->isEmpty()) {
            shown.append(piece);
        }
    }
    QList<int> widths;
    for (const TPiece& piece : shown) {
        widths.append(piece.item->sizeHint().width());
    }
    int excess = std::accumulate(widths.begin(), widths.end(), 0) +
                 std::max(static_cast<int>(shown.size()) - 1, 0) * spacing() - area.width();
    // The least important pieces give way first, each down to its ellipsis.
    QList<int> order(shown.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return shown[a].rank < shown[b].rank; });
    for (const int i : order) {
        if (excess <= 0) {
            break;
        }
        const int spare = std::max(widths[i] - shown[i].item->minimumSize().width(), 0);
        const int taken = std::min(spare, excess);
        widths[i] -= taken;
        excess -= taken;
    }
    int x = area.left();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        shown[i].item->setGeometry(QRect(x, area.top(), widths[i], area.height()));
        x += widths[i] + spacing();
    }
}
