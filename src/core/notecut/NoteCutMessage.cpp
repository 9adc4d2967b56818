#include "notecut/NoteCutMessage.h"

#include "device/HexText.h"

namespace gravoc {

const std::array<const char*, NoteCutMessage::NoteCount> NoteCutMessage::NoteNames{
    "A2", "A#2", "B2", "C3", "C#3", "D3", "D#3", "E3"};

NoteCutMessage NoteCutMessage::fromChecked(const std::array<bool, NoteCount>& checked)
{
    NoteCutMessage m;
    const QString none = QStringLiteral("FF");
    for (int code = 0; code < NoteCount; ++code) {
        if (!checked[code])
            continue;
        // A third checked note has no place in the message: the window never lets it happen.
        if (m.noteByte1 == none)
            m.noteByte1 = hexNumber(code, 2);
        else if (m.noteByte2 == none)
            m.noteByte2 = hexNumber(code, 2);
    }
    return m;
}

QString NoteCutMessage::text() const
{
    return hexNumber(PedalProtocol::NoteCut, 2) + noteByte1 + noteByte2;
}

} // namespace gravoc
