#pragma once

#include "procedures/ProcedureOutcome.h"

#include "context/EditorContext.h"
#include "procedures/PedalProcedures.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QPushButton;

namespace gravoc {

// The note-cut window: up to two notes of the eight from A2 to E3 for the pedal to cut, sent by
// "Save" in one short message.
class TformNoteTrackingFilter : public QWidget {
    Q_OBJECT
public:
    static constexpr int PauseAfterSaveMs = PedalProcedures::SettingsMessagePauseMs;

    explicit TformNoteTrackingFilter(EditorContext& context, QWidget* parent = nullptr);

    // The change handlers of the eight boxes, all alike.
    void chkA2Change() { noteBoxChanged(chkA2); }
    void chkAdiesis2Change() { noteBoxChanged(chkAdiesis2); }
    void chkB2Change() { noteBoxChanged(chkB2); }
    void chkC3Change() { noteBoxChanged(chkC3); }
    void chkCdiesis3Change() { noteBoxChanged(chkCdiesis3); }
    void chkD3Change() { noteBoxChanged(chkD3); }
    void chkDdiesis3Change() { noteBoxChanged(chkDdiesis3); }
    void chkE3Change() { noteBoxChanged(chkE3); }
    // With two notes checked the other boxes are disabled; a checked box always stays enabled.
    void UpdateNoteCutBoxes();
    // "Save": sends the checked notes to the pedal.
    void btnSaveClick();

signals:
    // "Save" has run: its outcome, and what the status line says when it went.
    void noteCutSent(const ProcedureOutcome& outcome, const QString& sent);

public:
    // The boxes in note order; a box's index is its note code.
    std::array<QCheckBox*, 8> noteBoxes() const;

    QCheckBox* chkA2 = nullptr;
    QCheckBox* chkAdiesis2 = nullptr;
    QCheckBox* chkB2 = nullptr;
    QCheckBox* chkC3 = nullptr;
    QCheckBox* chkCdiesis3 = nullptr;
    QCheckBox* chkD3 = nullptr;
    QCheckBox* chkDdiesis3 = nullptr;
    QCheckBox* chkE3 = nullptr;
    QPushButton* btnSave = nullptr;
    // "Get" has no action: the pedal cannot be asked for its note-cut setting.
    QPushButton* btnGet = nullptr;

    // Checked boxes; only the change handlers move it.
    int noteCutCount = 0;
    // The two note bytes of the last message, as hex digits.
    QString noteByte1 = QStringLiteral("FF");
    QString noteByte2 = QStringLiteral("FF");

private:
    void noteBoxChanged(QCheckBox* box);

    EditorContext& m_context;
};

} // namespace gravoc
