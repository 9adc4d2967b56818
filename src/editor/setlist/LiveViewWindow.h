#pragma once

#include <QWidget>

class QLabel;

namespace gravoc {

class Prompts;
class SetListPlayer;

// The set list on stage: the sound playing and the next one, in type large enough to read from a
// standing distance, on a dark ground. Space, Right or Page Down steps forward; Left or Page Up
// steps back (a USB page-turner sends those keys); Return sends the sound shown again; Home goes
// to the first; F11 fills the screen; Escape leaves full screen, then closes the window. A held
// key does not repeat steps. Whether the pedal confirmed the step shows under the sound's name,
// in green, or in red and in words when it did not.
class LiveViewWindow : public QWidget {
    Q_OBJECT
public:
    LiveViewWindow(SetListPlayer& player, Prompts& prompts, QWidget* parent = nullptr);

    // The labels, by name, for tests and screen readers.
    QLabel* lblPosition = nullptr;
    QLabel* lblCurrent = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblNext = nullptr;
    QLabel* lblKeys = nullptr;

    // Shows the player's step, state and words.
    void showPlayer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The type sizes follow the window's height, and the sound's name shrinks to its width.
    void fitType();

    SetListPlayer& m_player;
    Prompts& m_prompts;
};

} // namespace gravoc
