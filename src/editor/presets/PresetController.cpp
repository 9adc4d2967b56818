// The preset commands and the editor's folders under the documents folder.

#include "presets/PresetController.h"

#include "app/EditorContext.h"
#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterMessages.h"
#include "presets/EditHistory.h"
#include "presets/PresetFiles.h"
#include "presets/PresetText.h"
#include "procedures/PedalProcedures.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace gravoc {

PresetController::PresetController(EditorContext& context, const Controls& controls,
                                   StatusLine& status, QObject* parent)
    : QObject(parent), m_context(context), m_ui(controls), m_status(status)
{
}

static_assert(std::tuple_size_v<PresetValues> == 15);

namespace {

const QString PresetFilter = QLatin1String(PresetFileFilter);
const QString PresetSuffix = QLatin1String(PresetDefaultExtension);

// Makes the preset folder; a failure leaves the handler through the general error handler, so
// no dialog opens.
QString makePresetFolder(const QString& path)
{
    QString reason;
    if (!makeFolder(path, &reason))
        throw EditorError(QStringLiteral("Cannot make the preset folder: ") + reason);
    return path;
}

} // namespace

void PresetController::CreateMakerFolder(const QString& maker)
{
    QString reason;
    const QString path = QDir(EditorFolders(m_context.documentsFolder).documents()).filePath(maker);
    if (!makeFolder(path, &reason))
        m_context.prompts.showMessage(QStringLiteral("Error creating folder: ") + reason);
}

void PresetController::CreateProductFolder(const QString& maker, const QString& product)
{
    QString reason;
    const QString path = QDir(EditorFolders(m_context.documentsFolder).documents())
                             .filePath(maker + QLatin1Char('/') + product);
    if (!makeFolder(path, &reason))
        m_context.prompts.showMessage(QStringLiteral("Error creating subfolder: ") + reason);
}

QString PresetController::presetFolder() const
{
    return EditorFolders(m_context.documentsFolder).preset();
}

void PresetController::menuSavePresetClick()
{
    SavePresetText(presetText(m_context.parameters));
}

void PresetController::SavePresetText(const QString& text)
{
    const QString folder = makePresetFolder(presetFolder());
    // The dialog adds the extension itself, so that its question about replacing a file is
    // about the file that is written.
    const QString chosen = m_context.prompts.saveFileName(QStringLiteral("Save Preset File"),
                                                          folder, PresetFilter, PresetSuffix);
    if (chosen.isEmpty())
        return;
    const QString fileName = QFileInfo(withPresetExtension(chosen)).absoluteFilePath();
    QString reason;
    if (!writeWholeFile(fileName, presetFileBytes(text), &reason)) {
        m_context.prompts.showMessage(QStringLiteral("Error saving file: ") + reason);
        return;
    }
    m_context.prompts.showMessage(QStringLiteral("File saved successfully: ") +
                                  QDir::toNativeSeparators(fileName));
    rememberRecentPreset(fileName);
    // The preset list sees the new file through its watcher; it is read now as well, so that the
    // list is right the moment the menu opens again.
    refreshPresetList();
}

QString PresetController::LoadPresetText()
{
    const QString folder = makePresetFolder(presetFolder());
    const QString chosen =
        m_context.prompts.openFileName(QStringLiteral("Open Preset File"), folder, PresetFilter);
    if (chosen.isEmpty())
        return {};
    return LoadPresetFileText(chosen);
}

QString PresetController::LoadPresetFileText(const QString& chosen)
{
    const QString fileName = QFileInfo(chosen).absoluteFilePath();
    const PresetFileRead read = readPresetFile(fileName);
    if (!read.refusal.isEmpty()) {
        m_context.prompts.showMessage(QStringLiteral("Error loading file: ") + read.refusal);
        return {};
    }
    const QStringList lines = presetFileLines(read.bytes);
    // A file that is no preset is refused whole, as a file that cannot be read: nothing of it is
    // logged or applied.
    const PresetParse parse = parsePresetLines(lines);
    if (!parse.values) {
        m_context.prompts.showMessage(QStringLiteral("Error loading file: ") +
                                      QDir::toNativeSeparators(fileName) +
                                      QStringLiteral(" is not a preset. ") + parse.refusal);
        return {};
    }
    m_context.prompts.showMessage(QStringLiteral("File loaded successfully: ") +
                                  QDir::toNativeSeparators(fileName));
    rememberRecentPreset(fileName);
    m_lastPresetName = QFileInfo(fileName).fileName();
    return presetLogEntry(lines);
}

void PresetController::menuLoadPresetClick()
{
    applyLoadedPreset(LoadPresetText());
}

void PresetController::loadPresetFile(const QString& fileName)
{
    makePresetFolder(presetFolder());
    applyLoadedPreset(LoadPresetFileText(fileName));
}

void PresetController::applyLoadedPreset(const QString& text)
{
    m_context.log.PrintToConsole(text);
    if (text.isEmpty())
        return;
    // The text holds fifteen checked lines: LoadPresetText returns nothing else.
    const PresetParse parse = parsePresetLines(presetFileLines(text.toUtf8()));
    if (!parse.values)
        return;
    applyPresetValues(*parse.values, m_lastPresetName);
}

void PresetController::applyPresetValues(const PresetValues& values, const QString& name)
{
    const PresetValues before = currentValues(m_context.parameters);
    const int sent = ApplyPresetValues(values);
    m_status.show(
        sent < 0 ? QStringLiteral("Preset %1 loaded: not sent, see the debug console").arg(name)
                 : QStringLiteral("Preset %1 loaded: %2 %3 sent")
                       .arg(name)
                       .arg(sent)
                       .arg(sent == 1 ? QStringLiteral("value") : QStringLiteral("values")));
    if (m_history)
        m_history->changed(-1, QStringLiteral("Load Preset %1").arg(name), before, values);
}

void PresetController::menuCopyPresetClick()
{
    const QString line = presetTextLine(currentValues(m_context.parameters));
    // A value none of its parameter's would make a line that no paste takes back.
    const PresetParse check = parsePresetText(line);
    if (!check.values) {
        m_context.prompts.showMessage(QStringLiteral("The preset cannot be copied as text: ") +
                                      check.refusal);
        return;
    }
    QGuiApplication::clipboard()->setText(line);
    m_context.log.PrintToConsole(QStringLiteral("Preset copied: ") + line);
    m_status.show(QStringLiteral("Preset copied"));
}

void PresetController::menuPastePresetClick()
{
    pastePresetText(QGuiApplication::clipboard()->text());
}

void PresetController::pastePresetText(const QString& text)
{
    const PresetParse parse = parsePresetText(text);
    if (!parse.values) {
        m_context.prompts.showMessage(QStringLiteral("Error pasting preset: ") + parse.refusal);
        return;
    }
    m_context.log.PrintToConsole(QStringLiteral("Preset pasted: ") + text.simplified());
    applyPresetValues(*parse.values, QStringLiteral("text"));
}

int PresetController::ApplyPresetValues(const std::array<std::uint32_t, 15>& values)
{
    ParameterSet& p = m_context.parameters;
    std::array<bool, ParameterCount> changed{};
    for (int n = 0; n < ParameterCount; ++n) {
        changed[n] = p.value(n) != values[n];
        p.setValue(n, values[n]);
    }
    if (m_formFXsettings)
        m_formFXsettings->ShowParameterObjects();

    // The parameters a control sends as it turns reach the pedal as if those controls had been
    // turned; the others are the pedal's own settings, which the editor never sends.
    QStringList unsent;
    for (int n = 0; n < ParameterCount; ++n) {
        if (changed[n] && isLiveParameter(n))
            unsent << QString(ParameterSet::info(n).objectName);
    }
    if (unsent.isEmpty())
        return 0;
    if (const std::optional<QString> why = m_context.pedal().liveMessagesBlocked(p)) {
        m_context.log.PrintToConsole(
            PedalMessages::presetNotSent(*why, unsent.join(QStringLiteral(", "))));
        return -1;
    }
    int sent = 0;
    for (int n = 0; n < ParameterCount; ++n) {
        if (changed[n] && isLiveParameter(n) &&
            m_context.pedal().sendLiveParameter(p.address(n), p.value(n), p).done())
            ++sent;
    }
    return sent;
}

} // namespace gravoc
