// What reading the pedal's device-information record costs. Every Request decodes the bytes of the
// answer and checks that they are one record; this times that decoding on a full record, and the
// conversion of the algorithm image into the transmit buffer for comparison.
//
//   ./bench/bench_record

#include "SilentPrompts.h"
#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "pedal/SimulatedDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace gravoc;

namespace {

template <typename Work> double microsecondsPerRun(int runs, Work work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e3 / runs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RealPacer pacer;
    SimulatedDriver driver;
    PedalSimulator& pedal = driver.addDevice("SIM", "FT230X Basic UART");
    bench::SilentPrompts prompts;
    DebugLog log(1000);
    DeviceLink link(driver, prompts);
    Connection connection(link, log, pacer, prompts);
    link.Open_USB_Device_By_Serial_Number(QStringLiteral("SIM"));

    const QByteArray record = pedal.deviceInformationRecord();
    std::copy(record.begin(), record.end(), link.RxBuffer());
    const int runs = 200;
    int fields = 0;
    const double parseUs = microsecondsPerRun(
        runs, [&] { fields = connection.ParseReplyValues(std::uint32_t(record.size())).fields; });

    EffectLibrary effects(prompts);
    effects.LoadResourceLines(QStringLiteral("GRAVOC_MK3_0004"));
    const QString image = effects.resourceLines.value(0);
    const int bytes = int(image.size() / 2);
    const double convertUs = microsecondsPerRun(runs, [&] { link.putHexText(image, bytes); });

    std::printf("record: %d fields, %lld bytes\n", fields, static_cast<long long>(record.size()));
    std::printf("decode of the record: %.0f us per Request\n", parseUs);
    std::printf("image into the transmit buffer (%d bytes): %.0f us\n", bytes, convertUs);
    return 0;
}
