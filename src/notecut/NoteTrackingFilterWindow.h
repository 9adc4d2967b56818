#pragma once

#include "app/EditorContext.h"

#include <QWidget>

namespace gravoc {

// The note-cut window: up to two notes for the pedal to cut.
class TformNoteTrackingFilter : public QWidget {
    Q_OBJECT
public:
    explicit TformNoteTrackingFilter(EditorContext& context, QWidget* parent = nullptr);

private:
    EditorContext& m_context;
};

} // namespace gravoc
