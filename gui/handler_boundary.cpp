#include "gui/handler_boundary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

QString ApplicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty()) {
        name = QCoreApplication::applicationName();
    }
    return name.left(1).toUpper() + name.mid(1).toLower();
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message + QLatin1Char('.'),
                    QMessageBox::Ok, parent);
    box.exec();
}

void ShowWarningBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    parent);
    box.exec();
}

QString ErrorMessage(const std::exception& error) {
    return QString::fromUtf8(error.what());
}
