#pragma once

#include <QByteArray>
#include <QStringView>

namespace gravoc {

// The real algorithm and firmware images are the pedal maker's. The editor's repository carries
// stand-ins of the right size and header, written by the stand-in scripts, and each stand-in bears
// a fixed signature at a fixed offset so that it never reaches a real pedal by accident. A real
// image carries no such mark.
inline constexpr int StandInSignatureOffset = 512;
inline constexpr char StandInSignature[] = "GRAVOC STAND-IN, NOT FOR A PEDAL"; // 32 bytes, no zero

// True when the image bytes bear the stand-in signature.
bool isStandInImage(const QByteArray& image);
// The same for an image held as hex text, two digits per byte (an algorithm resource's line).
bool isStandInHexText(QStringView hexText);

} // namespace gravoc
