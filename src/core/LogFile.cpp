/*
 * Mirrors each line the debug log announces into a size-bounded file, keeping one older file
 * beside it. The constructor makes the folder and calls rotate, which moves the last run's file
 * aside and opens a fresh one. Only after that succeeds is writeLine connected to the log's
 * lineAppended signal. writeLine calls rotate again whenever the next line would pass the bound,
 * and a failed open leaves its reason in m_error.
 */
#include "core/LogFile.h"

#include "core/DebugLog.h"

#include <QDir>
#include <QStandardPaths>

namespace gravoc {

LogFile::LogFile(DebugLog& log, const QString& folder, qint64 maxBytes, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : folder),
      m_maxBytes(qMax<qint64>(1, maxBytes))
{
    // When no folder can be named or made, the file stays closed and nothing is connected, so
    // writeLine is never called.
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("cannot make the log folder %1").arg(m_folder);
        return;
    }
    if (!rotate())
        return;
    connect(&log, &DebugLog::lineAppended, this, [this](const QString& text) { writeLine(text); });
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

bool LogFile::rotate()
{
    m_file.close();
    const QString current = currentPath();
    if (QFile::exists(current)) {
        QFile::remove(previousPath());
        QFile::rename(current, previousPath());
    }
    m_file.setFileName(current);
    // Truncate: a current file that could not be renamed away is started afresh.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot open %1: %2").arg(current, m_file.errorString());
        return false;
    }
    m_error.clear();
    return true;
}

void LogFile::writeLine(const QString& text)
{
    if (!m_file.isOpen())
        return;
    QByteArray line = text.toUtf8();
    line.append('\n');
    // A single line longer than the bound is cut to it, so no file ever passes the bound.
    if (line.size() > m_maxBytes) {
        line.truncate(m_maxBytes - 1);
        line.append('\n');
    }
    // An empty file never rotates, so a line as long as the bound goes into a fresh file alone
    // instead of rotating on every write. With a bound of 10, a 6-byte file and a 5-byte line, 11
    // passes 10 and the line starts a new file.
    if (m_file.size() + line.size() > m_maxBytes && m_file.size() > 0 && !rotate())
        return;
    m_file.write(line);
    m_file.flush();
}

} // namespace gravoc
