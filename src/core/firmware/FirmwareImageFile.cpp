#include "firmware/FirmwareImageFile.h"

#include "firmware/FirmwareUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gravoc {

QStringList carriedFirmwareNames()
{
    return {QStringLiteral("Firmware_2")};
}

std::optional<int> firmwareVersionOfName(const QString& name)
{
    const QChar last = name.isEmpty() ? QChar() : name.back();
    if (last < QLatin1Char('0') || last > QLatin1Char('9'))
        return std::nullopt;
    return last.digitValue();
}

std::optional<int> firmwareVersionOfFile(const QString& path)
{
    // The ASCII digits that end the name, as a whole number.
    const QString name = QFileInfo(path).baseName();
    qsizetype first = name.size();
    while (first > 0 && name[first - 1] >= QLatin1Char('0') && name[first - 1] <= QLatin1Char('9'))
        --first;
    if (first == name.size())
        return std::nullopt;
    // More digits than the marker's byte can hold are no version of it.
    const QString digits = name.mid(first);
    bool ok = false;
    const int version = digits.size() <= 3 ? digits.toInt(&ok, 10) : -1;
    if (!ok || version > MaxFirmwareVersion)
        return std::nullopt;
    return version;
}

FirmwareImageRead readFirmwareImageFile(const QString& path)
{
    FirmwareImageRead result;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        result.refusal = QStringLiteral("%1 is not a regular file.").arg(shown);
        return result;
    }
    const auto tooLarge = [&](const QString& size) {
        return QStringLiteral("%1 holds %2, more than the %3 bytes below the pedal's version "
                              "marker. Nothing was sent to the pedal.")
            .arg(shown, size)
            .arg(FirmwareUpgrade::MaxImageSize);
    };
    if (info.exists() && info.size() > FirmwareUpgrade::MaxImageSize) {
        result.refusal = tooLarge(QStringLiteral("%1 bytes").arg(info.size()));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return result;
    }
    // The file may have grown since it was looked at: never more than the bound is read.
    const QByteArray bytes = file.read(qint64(FirmwareUpgrade::MaxImageSize) + 1);
    if (file.error() != QFileDevice::NoError) {
        result.refusal = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return result;
    }
    if (bytes.size() > FirmwareUpgrade::MaxImageSize) {
        result.refusal = tooLarge(QStringLiteral("more than %1 bytes").arg(bytes.size() - 1));
        return result;
    }
    if (bytes.isEmpty()) {
        result.refusal = QStringLiteral("%1 is empty. Nothing was sent to the pedal.").arg(shown);
        return result;
    }
    result.image = bytes;
    return result;
}

} // namespace gravoc
