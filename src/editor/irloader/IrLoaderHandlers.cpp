// The main window's File > "Load IR": an impulse response from a WAV file, written into the image
// of the selected IR-loader algorithm.

#include "app/MainWindow.h"
#include "base/Prompts.h"
#include "irloader/ImpulseResponseLoader.h"

namespace gravoc {

void TformMain::menuLoadIRClick()
{
    LoadImpulseResponse();
}

void TformMain::LoadImpulseResponse()
{
    const QString path = m_context.prompts.openFileName(
        QString(), QString(), QString::fromLatin1(ImpulseResponseLoader::DialogFilter));
    if (path.isEmpty())
        return;
    ImpulseResponseLoader loader(m_context.log, m_context.prompts, m_context.effects);
    loader.load(path, irAlgorithmText);
}

} // namespace gravoc
