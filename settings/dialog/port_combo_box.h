#pragma once
// The port box: an editable combo box whose list is asked for anew each time
// it opens, shows each port with its model, and takes the port's path when
// one is chosen. Any other text may be typed; the text is what is stored.

#include "settings/dialog/settings_host.h"

#include <QComboBox>
#include <functional>

class TPortComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TPortComboBox(QWidget* parent = nullptr);

    // Where the list comes from; without one the list is left as it is.
    void SetSource(std::function<QList<TPortChoice>()> source);

    // Asks the source for the ports present now and lists them; the box's
    // text stays as it was.
    void Refresh();

    // Shows text as the box's text, exactly, listed or not.
    void SetPortText(const QString& text);

    void showPopup() override;

private:
    void ShowToolTip(const QString& text);

    std::function<QList<TPortChoice>()> source_;
};
