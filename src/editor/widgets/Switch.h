#pragma once

#include <QAbstractButton>

namespace gravoc {

// An on/off switch: a rounded track with its knob at the left when off and at the right when on.
// It is a checkable button, so a click or Space flips it and toggled(bool) reports the new state.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {44, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace gravoc
