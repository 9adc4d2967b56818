#pragma once

#include "app/EditorContext.h"

#include <QWidget>

namespace gravoc {

// The effect settings window: the dials and lists of the selected effect's parameters.
class TformFXsettings : public QWidget {
    Q_OBJECT
public:
    explicit TformFXsettings(EditorContext& context, QWidget* parent = nullptr);

private:
    EditorContext& m_context;
};

} // namespace gravoc
