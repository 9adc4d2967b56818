/*
 * A small tool window of note check boxes that lets the player pick notes for the pedal to cut.
 * The boxes are built from a design table, and each one is wired to a handler that keeps a count
 * of checked boxes. Once NoteCutMessage::MaxNotes are checked, every unchecked box is disabled.
 * "Save" reads the boxes in note order and sends them through the pedal procedures. It then keeps
 * the message's two note bytes and emits noteCutSent with the outcome and a status text. "Save" is
 * disabled while the pedal reports itself busy.
 */
#include "notecut/NoteTrackingFilterWindow.h"

#include "context/ErrorHandler.h"
#include "notecut/NoteCutMessage.h"
#include "procedures/PedalProcedures.h"

#include <QCheckBox>
#include <QPushButton>

namespace gravoc {

namespace {

constexpr int ClientWidth = 222;
constexpr int ClientHeight = 115;

// The object name and place of one note box; every box shares the height BoxHeight.
struct BoxDesign {
    const char* name;
    int x, y, w;
};

// In note order: the index is the note code.
constexpr BoxDesign Boxes[] = {
    {"chkA2", 8, 8, 49},         {"chkAdiesis2", 8, 26, 49}, {"chkB2", 8, 44, 40},
    {"chkC3", 8, 62, 40},        {"chkCdiesis3", 65, 8, 57}, {"chkD3", 65, 26, 48},
    {"chkDdiesis3", 65, 44, 57}, {"chkE3", 65, 62, 40},
};
constexpr int BoxHeight = 19;

} // namespace

TformNoteTrackingFilter::TformNoteTrackingFilter(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_context(context)
{
    setObjectName(QStringLiteral("formNoteTrackingFilter"));
    setWindowTitle(QStringLiteral("Note Cut"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientWidth, ClientHeight);

    // Index i picks the same note from Boxes, members, handlers and NoteCutMessage::NoteNames, so
    // all four must stay in note order.
    QCheckBox** members[] = {&chkA2,       &chkAdiesis2, &chkB2,       &chkC3,
                             &chkCdiesis3, &chkD3,       &chkDdiesis3, &chkE3};
    void (TformNoteTrackingFilter::*handlers[])() = {
        &TformNoteTrackingFilter::chkA2Change,       &TformNoteTrackingFilter::chkAdiesis2Change,
        &TformNoteTrackingFilter::chkB2Change,       &TformNoteTrackingFilter::chkC3Change,
        &TformNoteTrackingFilter::chkCdiesis3Change, &TformNoteTrackingFilter::chkD3Change,
        &TformNoteTrackingFilter::chkDdiesis3Change, &TformNoteTrackingFilter::chkE3Change};
    for (int i = 0; i < NoteCutMessage::NoteCount; ++i) {
        const BoxDesign& d = Boxes[i];
        // The shown text comes from NoteNames, not from the design name; btnSaveClick later lists
        // the checked notes by this text.
        auto* box = new QCheckBox(QString::fromLatin1(NoteCutMessage::NoteNames[i]), this);
        box->setObjectName(QString::fromLatin1(d.name));
        box->setGeometry(d.x, d.y, d.w, BoxHeight);
        *members[i] = box;
        const auto handler = handlers[i];
        connectGuarded(box, &QCheckBox::toggled, this, m_context.prompts,
                       [this, handler] { (this->*handler)(); });
    }

    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->move(16, 85);
    btnSave->resize(80, 22);
    // "Get" stands 112 to the right of "Save", on the window: as a child of "Save" it would be
    // clipped away.
    btnGet = new QPushButton(QStringLiteral("Get"), this);
    btnGet->setObjectName(QStringLiteral("btnGet"));
    btnGet->setGeometry(16 + 112, 85, 80, 22);
    connectGuarded(btnSave, &QPushButton::clicked, this, m_context.prompts,
                   [this] { btnSaveClick(); });
    // "Save" sends a message: like the main window's commands it waits while an exchange does.
    connect(&m_context.pedal(), &PedalProcedures::busyChanged, btnSave,
            [this](bool busy) { btnSave->setEnabled(!busy); });
}

std::array<QCheckBox*, 8> TformNoteTrackingFilter::noteBoxes() const
{
    return {chkA2, chkAdiesis2, chkB2, chkC3, chkCdiesis3, chkD3, chkDdiesis3, chkE3};
}

void TformNoteTrackingFilter::noteBoxChanged(QCheckBox* box)
{
    // toggled fires only when the state really changes, so counting one up or down per call keeps
    // noteCutCount equal to the number of checked boxes.
    noteCutCount += box->isChecked() ? 1 : -1;
    UpdateNoteCutBoxes();
}

void TformNoteTrackingFilter::UpdateNoteCutBoxes()
{
    // Checked boxes are never disabled, so a chosen note can always be unchecked. With two
    // allowed: two checked disable the other six; unchecking one drops the count to 1 and enables
    // all six again.
    for (QCheckBox* box : noteBoxes()) {
        if (!box->isChecked())
            box->setEnabled(noteCutCount != NoteCutMessage::MaxNotes);
    }
}

void TformNoteTrackingFilter::btnSaveClick()
{
    // Indexed by note code, the same order noteBoxes returns.
    std::array<bool, NoteCutMessage::NoteCount> checked{};
    const auto boxes = noteBoxes();
    for (int i = 0; i < NoteCutMessage::NoteCount; ++i)
        checked[i] = boxes[i]->isChecked();
    NoteCutMessage message;
    const ProcedureOutcome outcome = m_context.pedal().setNoteCut(checked, &message);
    // A busy pedal leaves the kept note bytes unchanged and emits nothing, so the status line says
    // nothing of this click.
    if (outcome.kind == ProcedureOutcome::Kind::Busy)
        return;
    // Kept for every outcome other than Busy, from the message setNoteCut filled in.
    noteByte1 = message.noteByte1;
    noteByte2 = message.noteByte2;
    QStringList notes;
    for (int i = 0; i < NoteCutMessage::NoteCount; ++i) {
        if (checked[i])
            notes << boxes[i]->text();
    }
    // No checked note gives the text "no note" instead of an empty list.
    emit noteCutSent(outcome, notes.isEmpty() ? QStringLiteral("Note cut sent: no note")
                                              : QStringLiteral("Note cut sent: ") +
                                                    notes.join(QStringLiteral(", ")));
}

} // namespace gravoc
