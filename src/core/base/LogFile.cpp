#include "base/LogFile.h"

#include "base/DebugLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace gravoc {

namespace {

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// True when something, even a dangling link, is at path.
bool somethingAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QByteArray utf8Prefix(const QByteArray& text, qint64 maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    qsizetype end = qMax<qint64>(0, maxBytes);
    // The byte at end is the first one left out; while it continues a character, that whole
    // character is left out.
    while (end > 0 && isUtf8Continuation(text.at(end)))
        --end;
    return text.left(end);
}

LogFile::LogFile(DebugLog& log, const QString& folder, qint64 maxBytes, QObject* parent)
    : QObject(parent), m_log(log), m_folder(folder.isEmpty() ? defaultFolder() : folder),
      m_maxBytes(qMax<qint64>(1, maxBytes))
{
    connect(&log, &DebugLog::lineAppended, this, [this](const QString& text) { writeLine(text); });
    rotate(1);
    sayNotes();
}

QString LogFile::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString LogFile::currentPath() const
{
    return QDir(m_folder).filePath(QLatin1String(CurrentName));
}

QString LogFile::previousPath() const
{
    return QDir(m_folder).filePath(QLatin1String(PreviousName));
}

bool LogFile::moveCurrentAside(QString* reason)
{
    const QFileInfo current(currentPath());
    // An empty current file holds nothing to keep; moving it would only drop the ".1" file.
    if (!current.exists() || (current.isFile() && current.size() == 0))
        return true;
    if (somethingAt(previousPath())) {
        QFile previous(previousPath());
        if (!previous.remove()) {
            *reason = QStringLiteral("%1 cannot be removed: %2")
                          .arg(shown(previousPath()), previous.errorString());
            return false;
        }
    }
    QFile file(currentPath());
    if (!file.rename(previousPath())) {
        *reason = QStringLiteral("%1 cannot be renamed to %2: %3")
                      .arg(shown(currentPath()), QLatin1String(PreviousName), file.errorString());
        return false;
    }
    return true;
}

void LogFile::rotate(qint64 needed)
{
    m_file.close();
    m_size = 0;
    if (m_folder.isEmpty()) {
        stop(QStringLiteral("the system names no folder for it"));
        return;
    }
    if (!QDir().mkpath(m_folder)) {
        stop(QStringLiteral("cannot make the log folder %1").arg(shown(m_folder)));
        return;
    }
    QString notMoved;
    const bool moved = moveCurrentAside(&notMoved);
    // Appended to, never truncated: a current file that could not be moved aside keeps its lines.
    // Unbuffered, so that each line reaches the file as it is written and a failed write is seen
    // at once.
    m_file.setFileName(currentPath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        const QString why =
            QStringLiteral("cannot open %1: %2").arg(shown(currentPath()), m_file.errorString());
        stop(moved ? why : notMoved + QStringLiteral("; ") + why);
        return;
    }
    m_size = m_file.size();
    if (!moved) {
        if (m_size + needed > m_maxBytes) {
            m_size = 0;
            stop(QStringLiteral("%1, and %2 is full").arg(notMoved, QLatin1String(CurrentName)));
            return;
        }
        sayLater(
            QStringLiteral("Log file not rotated: %1. New lines follow the earlier ones in %2.")
                .arg(notMoved, shown(currentPath())));
    }
    resume();
}

void LogFile::stop(const QString& reason)
{
    m_file.close();
    if (m_error.isEmpty())
        sayLater(QStringLiteral("Log file not written: %1").arg(reason));
    m_error = reason;
}

void LogFile::resume()
{
    if (!m_error.isEmpty()) {
        sayLater(QStringLiteral("Log file written again in %1; %2 earlier lines of the log are "
                                "missing from it.")
                     .arg(shown(currentPath()))
                     .arg(m_lostLines));
    }
    m_error.clear();
    m_lostLines = 0;
}

void LogFile::sayNotes()
{
    const QStringList notes = std::exchange(m_notes, {});
    for (const QString& note : notes)
        m_log.PrintToConsole(note);
}

void LogFile::writeLine(const QString& text)
{
    // A single line longer than the bound is cut to it, between two characters, and still ends
    // the line, so no file ever passes the bound.
    QByteArray line = utf8Prefix(text.toUtf8(), m_maxBytes - 1);
    line.append('\n');
    if (m_size + line.size() > m_maxBytes)
        rotate(line.size());
    if (m_file.isOpen()) {
        const qint64 before = m_file.size();
        // A write can stop part way (a full disk); the next one then says why.
        qint64 done = 0;
        while (done < line.size()) {
            const qint64 n = m_file.write(line.constData() + done, line.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        if (done == line.size()) {
            m_size += line.size();
            sayNotes();
            return;
        }
        const QString why = m_file.errorString();
        m_file.resize(before); // no part of the line stays behind
        stop(QStringLiteral("cannot write %1: %2").arg(shown(currentPath()), why));
    }
    m_size += line.size();
    ++m_lostLines;
    sayNotes();
}

} // namespace gravoc
