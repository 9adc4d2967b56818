#pragma once

// A simulated pedal and one in-process run of the gravoc program against it.

#include "ManualPacer.h"
#include "cli/CliCommand.h"
#include "pedal/SimulatedDriver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace gravoc::cli {

// Parameters by their place in the record's fifteen values.
namespace places {
constexpr int Dry = 0;
constexpr int Wave = 4;
constexpr int LowPass = 5;
constexpr int HighPass = 6;
constexpr int Attack = 7;
constexpr int Balance = 8;
constexpr int Split = 9;
constexpr int Range = 10;
constexpr int InputLevel = 11;
constexpr int Wave2Pitch = 14;
} // namespace places

// What one run of the program gave.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The simulated driver, which may pass for the serial driver of a real port.
class TestDriver : public SimulatedDriver {
public:
    using SimulatedDriver::SimulatedDriver;
    QString backendName() const override { return name; }
    QString name = QStringLiteral("simulated");
};

// A simulated pedal attached as the editor's --simulate attaches it; a test may take it away.
// Its clock only moves when the program pauses or waits, so no run takes real time.
struct Fixture {
    test::ManualPacer pacer;
    TestDriver driver{[this] { return pacer.nowMs(); }};
    PedalSimulator* pedal = &driver.addDevice(SimulatedDriver::DefaultSerialNumber,
                                              SimulatedDriver::DefaultDescription);
    // Standard error is a terminal.
    bool terminal = false;
    // The lines typed on standard input, taken one by one; then its end.
    QStringList input;

    Run run(const QStringList& arguments, bool withDriver = true)
    {
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        const auto readLine = [this](QString* line) {
            if (input.isEmpty())
                return false;
            *line = input.takeFirst();
            return true;
        };
        r.code = runCommand(arguments, {out, err, terminal, nullptr, readLine},
                            withDriver ? &driver : nullptr, &pacer);
        return r;
    }
    // The messages the pedal received, as upper-case hex text. A run takes its first record only
    // once a second answer agrees, so its first request is followed at once by another: unless
    // `asSent`, such a repeat is shown once, and the tables of messages read as the commands'
    // own steps.
    QStringList messagesHex(bool asSent = false) const
    {
        static const QString request = QStringLiteral("0200");
        QStringList hex;
        for (const QByteArray& m : pedal->messages()) {
            const QString text = QString::fromLatin1(m.toHex().toUpper());
            if (asSent || text != request || hex.isEmpty() || hex.constLast() != request)
                hex.append(text);
        }
        return hex;
    }
    std::uint32_t valueAt(int parameterIndex) const
    {
        const auto& state = pedal->state();
        const auto it = state.valueByAddress.find(state.parameterAddresses[parameterIndex]);
        return it == state.valueByAddress.end() ? 0 : it->second;
    }
};

} // namespace gravoc::cli
