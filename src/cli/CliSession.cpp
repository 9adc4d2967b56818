#include "cli/CliSession.h"

#include "device/PortLock.h"

#include "device/SerialPortDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gravoc::cli {

void StreamPrompts::showMessage(const QString& text)
{
    if (m_quiet && (text == PedalMessages::bootloaderConnected() ||
                    text == QLatin1String(PedalMessages::FirmwareCompleted)))
        return;
    // A box's paragraphs become one line each.
    m_err << "gravoc: " << QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" "))
          << Qt::endl;
}

bool StreamPrompts::askYesNo(const QString& text)
{
    // Nobody is there to answer: the cautious answer.
    m_err << "gravoc: " << text << " (answered No)" << Qt::endl;
    return false;
}

CliSession::CliSession(FtdiDriver& driver, QTextStream& err, bool verbose, bool quiet, Pacer* pacer)
    : m_err(err), m_prompts(err, quiet), m_pacer(pacer ? *pacer : m_realPacer),
      m_link(driver, m_prompts), m_connection(m_link, m_log, m_interruptible, m_prompts),
      m_procedures(m_link, m_connection, m_log, m_interruptible, m_prompts)
{
    m_interruptible.onInterruption = [this] { m_procedures.cancelWaits(); };
    m_procedures.setStopRequest([] { return interrupted(); });
    if (verbose)
        QObject::connect(&m_log, &DebugLog::lineAppended, &m_log,
                         [this](const QString& line, bool) { m_err << line << Qt::endl; });
    m_procedures.setFrontEnd(PedalMessages::FrontEnd::CommandLine);
    m_procedures.SetUartDefaults();
}

CliSession::~CliSession()
{
    if (m_procedures.isConnected() && !m_connection.pedalLost())
        m_procedures.disconnectPedal();
}

QList<ListedPedal> CliSession::list(const QStringList& ports)
{
    // The serial numbers the --port paths are listed under, in the order the driver gives them.
    QList<QByteArray> taken;
    QHash<QString, QString> portOfSerial;
    for (const QString& path : ports) {
        const QByteArray serial = SerialPortDriver::serialNumberForPath(path, taken);
        taken.append(serial);
        portOfSerial.insert(QString::fromUtf8(serial), path);
    }
    const QString backend = m_link.driver().backendName();
    QList<ListedPedal> pedals;
    for (const PedalProcedures::FoundPedal& found :
         m_procedures.findPedals(PedalProcedures::Listing::Quiet)) {
        // A device the driver could not name is left out; the device link has said why.
        if (!found.listed)
            continue;
        pedals.append({found.serialNumber, QString::fromLocal8Bit(found.description),
                       portOfSerial.value(found.serialNumber, backend)});
    }
    return pedals;
}

QString CliSession::portProblem(const QString& path, bool mayOpen)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    bool fine = false;
    if (mayOpen) {
        // Opened without becoming its controlling terminal and without waiting for a modem's
        // carrier. A regular file, /dev/null or a folder is no terminal.
        const int fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        fine = (fd >= 0 && ::isatty(fd) == 1) || (fd < 0 && QFileInfo::exists(path));
        if (fd >= 0)
            ::close(fd);
    } else {
        // Looked at, not opened: opening a serial port and closing it again drops its modem
        // lines, which some devices take for a reset, just before the port is opened for real.
        // A serial port is a character device; a regular file or a folder is none.
        struct stat status {};
        const bool found = ::stat(name.constData(), &status) == 0;
        fine = (found && S_ISCHR(status.st_mode)) || (!found && QFileInfo::exists(path));
    }
    if (fine)
        return {};
    return QDir::toNativeSeparators(path) + (QFileInfo::exists(path)
                                                 ? QStringLiteral(" is not a serial port")
                                                 : QStringLiteral(": no such serial port"));
#else
    Q_UNUSED(path);
    return {};
#endif
}

int CliSession::connect(const QString& serialNumber, const QStringList& ports, bool upgradeMode)
{
    // A path that is no serial port is said so in its own words, before any driver is asked.
    for (const QString& port : ports) {
        if (const QString problem = portProblem(port); !problem.isEmpty()) {
            m_err << "gravoc: " << problem << Qt::endl;
            return ExitNoPedal;
        }
    }
    QString serial = serialNumber;
    if (serial.isEmpty()) {
        const QList<ListedPedal> pedals = list({});
        if (pedals.isEmpty()) {
            m_err << "gravoc: " << PedalMessages::noDeviceFoundAdvice(ports) << Qt::endl;
            return ExitNoPedal;
        }
        serial = pedals.constLast().serialNumber;
    }
    m_procedures.choosePedal(serial);
    m_procedures.setUpgradeMode(upgradeMode);
    const ProcedureOutcome outcome = m_procedures.connectPedal();
    // A port the driver found but could not open is most often held by another program. The
    // serial driver names the holder of a lock it found itself; otherwise the lock is looked for
    // here.
    if (outcome.kind == ProcedureOutcome::Kind::NoPedal &&
        m_link.lastStatus() == FT_DEVICE_NOT_OPENED &&
        m_link.driver().openRefusal().isEmpty()) {
        bool named = false;
        for (const QString& port : ports) {
            if (const std::optional<PortLockHolder> holder =
                    portLockHolder(port, defaultPortLockFolders())) {
                m_err << "gravoc: " << port
                      << " is open in another program: " << portLockHolderText(*holder)
                      << ". Close it and try again." << Qt::endl;
                named = true;
            }
        }
        if (!named)
            m_err << "gravoc: another program may have the pedal's port open, or you may not "
                     "open it (the udev rule installed with the package gives that right)."
                  << Qt::endl;
    }
    return finish(outcome);
}

int CliSession::request(DeviceInformation* information)
{
    return finish(m_procedures.request(information));
}

int CliSession::finish(const ProcedureOutcome& outcome)
{
    // An interrupted procedure ends quietly: what is said of it is where it left the pedal.
    if (interrupted())
        return ExitPedalFailed;
    if (!outcome.told && !outcome.message.isEmpty())
        m_err << "gravoc: " << outcome.message << Qt::endl;
    return exitCodeOf(outcome.kind);
}

bool CliSession::isSimulated()
{
    return m_link.driver().backendName() == QLatin1String("simulated");
}

} // namespace gravoc::cli
