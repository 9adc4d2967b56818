#include "cli/CliSession.h"

#include "device/SerialPortDriver.h"

#include <QHash>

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
      m_link(driver, m_prompts), m_connection(m_link, m_log, m_pacer, m_prompts),
      m_procedures(m_link, m_connection, m_log, m_pacer, m_prompts)
{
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

int CliSession::connect(const QString& serialNumber, bool upgradeMode)
{
    QString serial = serialNumber;
    if (serial.isEmpty()) {
        const QList<ListedPedal> pedals = list({});
        if (pedals.isEmpty()) {
            m_err << "gravoc: " << PedalMessages::noDeviceFound() << Qt::endl;
            return ExitNoPedal;
        }
        serial = pedals.constLast().serialNumber;
    }
    m_procedures.choosePedal(serial);
    m_procedures.setUpgradeMode(upgradeMode);
    return finish(m_procedures.connectPedal());
}

int CliSession::request(DeviceInformation* information)
{
    return finish(m_procedures.request(information));
}

int CliSession::finish(const ProcedureOutcome& outcome)
{
    if (!outcome.told && !outcome.message.isEmpty())
        m_err << "gravoc: " << outcome.message << Qt::endl;
    return exitCodeOf(outcome.kind);
}

bool CliSession::isSimulated()
{
    return m_link.driver().backendName() == QLatin1String("simulated");
}

} // namespace gravoc::cli
