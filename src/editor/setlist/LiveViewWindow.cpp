// The Live view: the set list's current and next sound, large, and the keys that step it.

#include "setlist/LiveViewWindow.h"

#include "context/ErrorHandler.h"
#include "setlist/SetListPlayer.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace gravoc {

namespace {

// High contrast on a dark ground, whatever look the editor wears: a stage is dark, and the words
// are read from a few steps away.
const char* const LiveStyle = R"(
gravoc--LiveViewWindow { background-color: #000000; }
QLabel { background-color: transparent; color: #FFFFFF; }
QLabel#lblPosition, QLabel#lblKeys { color: #B0B0B0; }
QLabel#lblNext { color: #D8D8D8; }
QLabel#lblState[state="confirmed"] { color: #4CE07A; }
QLabel#lblState[state="failed"] { color: #FFFFFF; background-color: #C81E1E; }
QLabel#lblState[state="sending"] { color: #FFD54A; }
QLabel#lblState[state="ready"] { color: #B0B0B0; }
)";

QLabel* newLabel(QWidget* parent, const char* name, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Builds the labels and layout, then subscribes to the player's changed signal and shows the
// player once, so the window is filled before the first step is taken.
LiveViewWindow::LiveViewWindow(SetListPlayer& player, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_player(player), m_prompts(prompts)
{
    setObjectName(QStringLiteral("LiveView"));
    setWindowTitle(QStringLiteral("Live"));
    // A plain QWidget subclass paints its own style-sheet background only with this attribute, so
    // without it the black ground of LiveStyle would not appear.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(LiveStyle));
    // The window must take keyboard focus for Space, the arrows and the page keys to reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 320);
    resize(1024, 640);

    lblPosition = newLabel(this, "lblPosition", Qt::AlignLeft | Qt::AlignVCenter);
    lblCurrent = newLabel(this, "lblCurrent", Qt::AlignCenter);
    lblState = newLabel(this, "lblState", Qt::AlignCenter);
    lblState->setWordWrap(true);
    lblNext = newLabel(this, "lblNext", Qt::AlignCenter);
    lblKeys = newLabel(this, "lblKeys", Qt::AlignCenter);
    lblKeys->setWordWrap(true);
    // Each key's words stay together on a line; lines break only between them.
    QStringList keys{QStringLiteral("Space, \u2192 or Page Down: next"),
                     QStringLiteral("\u2190 or Page Up: back"),
                     QStringLiteral("Return: send again"), QStringLiteral("F11: full screen"),
                     QStringLiteral("Esc: close")};
    for (QString& k : keys)
        k.replace(QLatin1Char(' '), QChar(0x00A0));
    lblKeys->setText(keys.join(QStringLiteral("    ")));

    // The stretch factors share the spare height 2:3:1, so the current name sits in the upper
    // part, the next name lower down, and the key help at the bottom edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->addWidget(lblPosition);
    layout->addStretch(2);
    layout->addWidget(lblCurrent);
    layout->addSpacing(12);
    layout->addWidget(lblState);
    layout->addStretch(3);
    layout->addWidget(lblNext);
    layout->addStretch(1);
    layout->addWidget(lblKeys);

    connect(&m_player, &SetListPlayer::changed, this, &LiveViewWindow::showPlayer);
    showPlayer();
}

// Rebuilds every label from the player on each changed signal; a shown index of -1 means no step
// has been taken yet.
void LiveViewWindow::showPlayer()
{
    const SetList& list = m_player.list();
    const int count = int(list.entries.size());
    const int shown = m_player.shownIndex();
    // completeBaseName drops the folder and the last extension, so a title such as
    // /shows/Friday.set appears as "Set list: Friday".
    const QString title =
        m_player.title().isEmpty()
            ? QStringLiteral("Set list")
            : QStringLiteral("Set list: %1").arg(QFileInfo(m_player.title()).completeBaseName());
    // Before the first step the count is shown, e.g. "— 12 sounds"; after it the place is 1-based,
    // so shown index 0 of 12 reads "— 1 / 12".
    lblPosition->setText(
        shown < 0 ? QStringLiteral("%1 \u2014 %2 sounds").arg(title, QString::number(count))
                  : QStringLiteral("%1 \u2014 %2 / %3")
                        .arg(title, QString::number(shown + 1), QString::number(count)));
    // The index stays inside the list because the player clamps its target to the last entry when
    // an edited list gets shorter.
    lblCurrent->setText(shown < 0 ? QStringLiteral("Ready") : list.entries.at(shown).name);

    using State = SetListPlayer::StepState;
    const State state = m_player.state();
    QString mark;
    // Ready, and any state not named below, get no mark and the grey "ready" look.
    QString look = QStringLiteral("ready");
    if (state == State::Confirmed) {
        mark = QStringLiteral("\u2713 ");
        look = QStringLiteral("confirmed");
    } else if (state == State::NotConfirmed || state == State::NotSent) {
        mark = QStringLiteral("\u2717 ");
        look = QStringLiteral("failed");
    } else if (state == State::Sending) {
        look = QStringLiteral("sending");
    }
    lblState->setText(mark + m_player.stateWords());
    // The value set here must match one of the [state="…"] selectors in LiveStyle, or the label
    // keeps its plain colour.
    lblState->setProperty("state", look);
    // Gives screen readers the state that the colour alone shows.
    lblState->setAccessibleDescription(look);
    // A dynamic property only restyles once the style is applied again.
    lblState->style()->unpolish(lblState);
    lblState->style()->polish(lblState);

    // Before the first step shown is -1, so next is 0 and the first sound is announced; with 3
    // entries and shown 2, next is 3, not below the count, so "End of the set list" appears
    // instead.
    const int next = shown + 1;
    if (count == 0)
        lblNext->setText(QString());
    else if (next < count)
        lblNext->setText(QStringLiteral("Next: %1").arg(list.entries.at(next).name));
    else
        lblNext->setText(QStringLiteral("End of the set list"));
    // The shrink step measures the label's text, so sizes are refitted after every text change,
    // not only on resize.
    fitType();
}

void LiveViewWindow::fitType()
{
    // The height is held to at least the window's minimum of 320 so the sizes do not collapse
    // before the window has its real size; the width subtracts the 32-pixel margins on both sides.
    const int h = std::max(height(), 320);
    const int w = std::max(width() - 64, 200);
    const auto size = [&](QLabel* label, double share, int least, bool bold) {
        QFont font = label->font();
        font.setBold(bold);
        // At a height of 640 the current name starts at 0.2 × 640 = 128 px and the keys at 0.03 ×
        // 640 = 19 px; at 320 the keys would get 9 px, so their floor of 12 applies.
        int pixels = std::max(least, int(h * share));
        font.setPixelSize(pixels);
        // A name too long for one line shrinks until it fits, down to the least size.
        if (!label->wordWrap()) {
            while (pixels > least && QFontMetrics(font).horizontalAdvance(label->text()) > w) {
                // Each pass cuts the size by a tenth in integer steps (128, 115, 103 …) and is
                // held at the floor, so the loop always ends.
                pixels = std::max(least, pixels * 9 / 10);
                font.setPixelSize(pixels);
            }
        }
        label->setFont(font);
    };
    size(lblPosition, 0.05, 16, false);
    size(lblCurrent, 0.2, 28, true);
    size(lblState, 0.065, 18, true);
    size(lblNext, 0.1, 22, false);
    size(lblKeys, 0.03, 12, false);
}

void LiveViewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitType();
}

void LiveViewWindow::keyPressEvent(QKeyEvent* event)
{
    // A page-turner sends one press per step; a key held down must not run through the list.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        // The player's own checks make these keys do nothing at the ends of the list or on an
        // empty one: forward needs a later entry, back needs a target above 0, and stepTo returns
        // on an empty list.
        runGuarded(m_prompts, [this] { m_player.stepForward(); });
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        runGuarded(m_prompts, [this] { m_player.stepBack(); });
        break;
    case Qt::Key_Home:
        // When the first sound is already the target and no step is running, stepTo sends it
        // again.
        runGuarded(m_prompts, [this] { m_player.stepTo(0); });
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        runGuarded(m_prompts, [this] { m_player.sendAgain(); });
        break;
    case Qt::Key_F11:
        // Toggling only the full-screen bit keeps any other window state flags as they were.
        setWindowState(windowState() ^ Qt::WindowFullScreen);
        break;
    case Qt::Key_Escape:
        if (isFullScreen())
            showNormal();
        else
            close();
        break;
    default:
        // Unhandled keys return without being accepted, so the base class can pass them on.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace gravoc
