#pragma once

#include "device/PedalProtocol.h"

#include <QString>

#include <array>

namespace gravoc {

// The note-cut message: the pedal cuts up to two notes of the eight from A2 to E3.
struct NoteCutMessage {
    static constexpr int NoteCount = 8;
    static constexpr int MaxNotes = 2;
    static constexpr int MessageBytes = PedalProtocol::NoteCutBytes;
    // The notes in the order of the window, whose index is the note code sent to the pedal.
    static const std::array<const char*, NoteCount> NoteNames;

    // The two note bytes as two upper-case hex digits each: the codes of the first two notes
    // checked, in note order, "FF" where there is none.
    QString noteByte1 = QStringLiteral("FF");
    QString noteByte2 = QStringLiteral("FF");

    // The message for the checked notes (index = note code).
    static NoteCutMessage fromChecked(const std::array<bool, NoteCount>& checked);
    // "09" followed by the two note bytes.
    QString text() const;
};

} // namespace gravoc
