#pragma once

#include <QString>
#include <QStringList>

namespace gravoc {

// The editor's embedded resources (the effect list, the algorithm and firmware images, the
// style sheets), held in the Qt resource system under folders such as ":/data" and ":/styles".

// Registers them, once. The core is a static library, so its resources must be registered by
// hand before their first use; a second call does nothing.
void registerEmbeddedResources();

// The path of the embedded file `name` in `folder`, the name compared without regard to case;
// empty when there is none.
QString findEmbeddedResource(const QString& folder, const QString& name);

// Splits text into lines that end at CR LF, a lone CR or a lone LF; a break at the very end adds
// no empty line.
QStringList splitLines(const QString& text);

} // namespace gravoc
