/*
 * Answers the program's prompts with modal Qt dialogs: a plain message, a yes/no question, and
 * file pickers for opening and saving. Each dialog is parented to the window active at that
 * moment, so it opens over it, and each box takes the application's display name as its title.
 */
#include "app/WidgetPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace gravoc {

void WidgetPrompts::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool WidgetPrompts::askYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // With No as the default, pressing Return declines, and any result other than Yes, including a
    // box closed without a choice, returns false.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString WidgetPrompts::openFileName(const QString& caption, const QString& directory,
                                    const QString& filter)
{
    // An empty name means the user cancelled the picker.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, directory, filter);
}

QString WidgetPrompts::saveFileName(const QString& caption, const QString& directory,
                                    const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, directory, filter);
}

} // namespace gravoc
