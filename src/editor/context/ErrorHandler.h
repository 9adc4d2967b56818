#pragma once

#include <QApplication>

#include <functional>

namespace gravoc {

class Prompts;

// Runs one event handler. An error that leaves it is shown through the prompts, and the rest of
// the handler does not run. Returns false when the handler ended with an error.
bool runGuarded(Prompts& prompts, const std::function<void()>& handler);

// Connects a signal to a handler (taking no arguments) that runs under runGuarded.
template <typename Sender, typename Signal, typename Handler>
void connectGuarded(Sender* sender, Signal signal, QObject* context, Prompts& prompts,
                    Handler handler)
{
    QObject::connect(sender, signal, context,
                     [&prompts, handler = std::move(handler)] { runGuarded(prompts, handler); });
}

// The application with the general error handler: an error that escapes any event's handling is
// shown in a message box instead of ending the editor.
class EditorApplication : public QApplication {
    Q_OBJECT
public:
    EditorApplication(int& argc, char** argv);

    void setPrompts(Prompts* prompts) { m_prompts = prompts; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompts* m_prompts = nullptr;
};

} // namespace gravoc
