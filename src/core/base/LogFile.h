#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

namespace gravoc {

class DebugLog;

// Keeps the debug log on disk, so that a user who meets a fault (or a crash) can send it: the
// current run in editor.log and the run before it in editor.1.log, in one folder (the
// application's data folder unless told otherwise).
//
// Each file holds at most maxBytes() bytes. When the next line would pass the bound, the current
// file becomes the ".1" file and a new current file starts, so the two files hold the newest
// lines and together never pass twice the bound. Every line is written as it comes, so a crash
// loses at most the line being written.
//
// A current file that cannot be moved aside (a read-only folder, a ".1" that cannot be removed)
// is never emptied: new lines follow its earlier ones while it has room. When lines cannot be
// written (no folder, no permission, a full disk) the console says so once, with the reason; the
// lines that follow still count towards the bound, and at that next rotation the file is tried
// again.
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
    // Why lines are not being written; empty while they are.
    QString errorString() const { return m_error; }

    void writeLine(const QString& text);

private:
    // Starts a new current file with room for `needed` bytes, or stops.
    void rotate(qint64 needed);
    bool moveCurrentAside(QString* reason);
    void stop(const QString& reason);
    void resume();
    void sayLater(const QString& text) { m_notes.append(text); }
    void sayNotes();

    DebugLog& m_log;
    QString m_folder;
    qint64 m_maxBytes;
    QFile m_file;
    QString m_error;
    // The bytes of the current file, counting the lines that could not be written, so that a
    // file that cannot be written is tried again when a written one would have rotated.
    qint64 m_size = 0;
    qint64 m_lostLines = 0;
    // Lines for the console, said once the file work in hand is done: saying one appends to the
    // log, which comes back here as a line to write.
    QStringList m_notes;
};

// The first bytes of UTF-8 text that fit in maxBytes, ending at a character boundary.
QByteArray utf8Prefix(const QByteArray& text, qint64 maxBytes);

} // namespace gravoc
