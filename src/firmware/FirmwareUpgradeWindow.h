#pragma once

#include "app/EditorContext.h"

#include <QWidget>

namespace gravoc {

// The firmware upgrade window: upgrades the pedal's firmware through its serial bootloader.
class TformFirmwareUpgrade : public QWidget {
    Q_OBJECT
public:
    explicit TformFirmwareUpgrade(EditorContext& context, QWidget* parent = nullptr);

private:
    EditorContext& m_context;
};

} // namespace gravoc
