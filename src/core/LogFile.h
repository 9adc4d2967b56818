#pragma once

#include <QFile>
#include <QObject>
#include <QString>

namespace gravoc {

class DebugLog;

// Keeps the debug log on disk, so that a user who meets a fault (or a crash) can send it: the
// current run in editor.log and the run before it in editor.1.log, in one folder (the
// application's data folder unless told otherwise).
//
// Each file holds at most maxBytes() bytes. When the next line would pass the bound, the current
// file becomes the ".1" file and a new current file starts, so the two files always hold the
// newest lines and together never pass twice the bound. Every line is flushed as it is written,
// so a crash loses at most the line being written.
class LogFile : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxBytes = 1024 * 1024;
    static constexpr const char* CurrentName = "editor.log";
    static constexpr const char* PreviousName = "editor.1.log";

    // Opens the current file in folder (made if missing), after the previous run's current file
    // has become the ".1" file; then writes each line appended to log. An empty folder means the
    // application's data folder (QStandardPaths::AppLocalDataLocation).
    explicit LogFile(DebugLog& log, const QString& folder = QString(), qint64 maxBytes = MaxBytes,
                     QObject* parent = nullptr);

    static QString defaultFolder();

    bool isOpen() const { return m_file.isOpen(); }
    QString currentPath() const;
    QString previousPath() const;
    qint64 maxBytes() const { return m_maxBytes; }
    // Why the file could not be opened; empty while it is open.
    QString errorString() const { return m_error; }

    void writeLine(const QString& text);

private:
    bool rotate();

    QString m_folder;
    qint64 m_maxBytes;
    QFile m_file;
    QString m_error;
};

} // namespace gravoc
