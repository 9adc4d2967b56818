#include "app/WidgetPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace gravoc {

namespace {

// A box shown while the editor waits for the pedal shows the normal pointer, not the wait cursor.
class CursorForDialog {
public:
    CursorForDialog() : m_waiting(QApplication::overrideCursor() != nullptr)
    {
        if (m_waiting)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~CursorForDialog()
    {
        if (m_waiting)
            QApplication::restoreOverrideCursor();
    }
    CursorForDialog(const CursorForDialog&) = delete;
    CursorForDialog& operator=(const CursorForDialog&) = delete;

private:
    bool m_waiting;
};

} // namespace

void WidgetPrompts::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    // Messages carry texts from devices and files (descriptions, answers, file names): never
    // markup.
    box.setTextFormat(Qt::PlainText);
    const CursorForDialog cursor;
    box.exec();
}

bool WidgetPrompts::askYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    const CursorForDialog cursor;
    return box.exec() == QMessageBox::Yes;
}

QString WidgetPrompts::openFileName(const QString& caption, const QString& directory,
                                    const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, directory, filter);
}

QString WidgetPrompts::saveFileName(const QString& caption, const QString& directory,
                                    const QString& filter, const QString& defaultSuffix)
{
    // The static getSaveFileName has no default suffix: a name typed without an extension would
    // be checked for replacing as typed, and the caller's extension added after the question.
    QFileDialog dialog(QApplication::activeWindow(), caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

} // namespace gravoc
