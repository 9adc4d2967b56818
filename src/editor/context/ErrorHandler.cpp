/*
 * Turns an exception that escapes an event handler into a message shown through the prompts.
 * runGuarded covers one handler, and EditorApplication::notify covers every event dispatched.
 */
#include "context/ErrorHandler.h"

#include "base/EditorError.h"
#include "base/Prompts.h"

#include <exception>

namespace gravoc {

namespace {

QString errorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing lets the catch order pick the text: an EditorError's own text comes first,
        // then a standard exception's what(), then a fixed sentence for anything else.
        std::rethrow_exception(error);
    } catch (const EditorError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

} // namespace

bool runGuarded(Prompts& prompts, const std::function<void()>& handler)
{
    std::exception_ptr error;
    try {
        handler();
        return true;
    } catch (...) {
        error = std::current_exception();
    }
    // The box is shown outside the catch block so a nested event loop never runs while the
    // exception is still being handled.
    prompts.showMessage(errorText(error));
    return false;
}

EditorApplication::EditorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool EditorApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    std::exception_ptr error;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (...) {
        error = std::current_exception();
    }
    // Before prompts are set, the error is rethrown as if this override did not exist. Once it is
    // shown, the event counts as not handled.
    if (error && m_prompts)
        m_prompts->showMessage(errorText(error));
    else if (error)
        std::rethrow_exception(error);
    return handled;
}

} // namespace gravoc
