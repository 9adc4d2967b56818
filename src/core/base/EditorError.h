#pragma once

#include <QString>

#include <stdexcept>

namespace gravoc {

// An error that a handler does not deal with itself (a missing resource, a failed conversion, a
// file that cannot be written): it leaves the handler, and the application's error handler shows
// its text in a message box. The rest of the handler does not run.
class EditorError : public std::runtime_error {
public:
    explicit EditorError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace gravoc
