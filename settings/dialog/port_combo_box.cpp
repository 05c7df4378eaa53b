#include "settings/dialog/port_combo_box.h"

#include "gui/handler_boundary.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QScrollBar>
#include <QStandardItemModel>
#include <utility>

namespace {

// The list shows a port's text; the box's edit line takes its path (the
// edit role of an editable combo box).
constexpr int PortTextRole = Qt::UserRole + 1;

class TPortModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) {
            const QVariant text = QStandardItemModel::data(index, PortTextRole);
            if (!text.toString().isEmpty()) {
                return text;
            }
        }
        return QStandardItemModel::data(index, role);
    }
};

// The device node a typed name means, as the port opens it: a bare name lies
// in /dev, a name with a '/' is a path.
QString DevicePath(const QString& text) {
    if (text.contains(QLatin1Char('/'))) {
        return QFileInfo(text).absoluteFilePath();
    }
    return QStringLiteral("/dev/") + text;
}

} // namespace

TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Device paths differ by case; what is typed stays as typed.
    completer()->setCaseSensitivity(Qt::CaseSensitive);
    setModel(new TPortModel(this));
    connect(this, &QComboBox::currentTextChanged, this, &TPortComboBox::ShowToolTip);
}

void TPortComboBox::SetSource(std::function<QList<TPortChoice>()> source) {
    source_ = std::move(source);
}

void TPortComboBox::Refresh() {
    if (!source_) {
        return;
    }
    const QList<TPortChoice> ports = source_();
    const QString text = currentText();
    {
        const QSignalBlocker quiet(this);
        clear();
        for (const TPortChoice& port : ports) {
            addItem(port.Path);
            setItemData(count() - 1, port.Text, PortTextRole);
            setItemData(count() - 1, port.ToolTip, Qt::ToolTipRole);
        }
    }
    SetPortText(text);
    // Wide enough to read the longest entry, whatever the box's own width.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) +
                            view()->verticalScrollBar()->sizeHint().width() +
                            2 * view()->frameWidth());
}

void TPortComboBox::SetPortText(const QString& text) {
    {
        const QSignalBlocker quiet(this);
        // The entry with exactly this path is the current one, so that the
        // open list starts there.
        setCurrentIndex(findData(text, Qt::EditRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    setEditText(text);
    ShowToolTip(text);
}

void TPortComboBox::showPopup() {
    RunHandler(this, [this] { Refresh(); });
    QComboBox::showPopup();
}

void TPortComboBox::ShowToolTip(const QString& text) {
    const int index = findData(text, Qt::EditRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QString listed = index >= 0 ? itemData(index, Qt::ToolTipRole).toString() : QString();
    if (!listed.isEmpty()) {
        setToolTip(listed);
    } else {
        setToolTip(text.isEmpty() ? QString() : DevicePath(text));
    }
}
