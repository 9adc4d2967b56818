#pragma once

#include "app/EditorContext.h"

#include <QWidget>

namespace gravoc {

// The effect information window for the selected effect.
class tformFXInfo : public QWidget {
    Q_OBJECT
public:
    explicit tformFXInfo(EditorContext& context, QWidget* parent = nullptr);

private:
    EditorContext& m_context;
};

} // namespace gravoc
