#include "base/StandInImage.h"

#include <QLatin1String>

namespace gravoc {

namespace {

constexpr qsizetype SignatureLength = sizeof(StandInSignature) - 1;

} // namespace

bool isStandInImage(const QByteArray& image)
{
    if (image.size() < StandInSignatureOffset + SignatureLength)
        return false;
    return image.mid(StandInSignatureOffset, SignatureLength) ==
           QByteArray(StandInSignature, SignatureLength);
}

bool isStandInHexText(QStringView hexText)
{
    // In hex text every offset doubles, so byte 512 starts at character 1024, and upper- and
    // lowercase digits match alike.
    const qsizetype start = 2 * qsizetype(StandInSignatureOffset);
    if (hexText.size() < start + 2 * SignatureLength)
        return false;
    const QByteArray expected = QByteArray(StandInSignature, SignatureLength).toHex();
    return hexText.mid(start, 2 * SignatureLength)
               .compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace gravoc
