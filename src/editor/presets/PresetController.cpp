// The preset commands and the editor's folders under the documents folder.

#include "presets/PresetController.h"

#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "context/EditorContext.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/MessageRule.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"
#include "presets/EditHistory.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetText.h"
#include "procedures/PedalProcedures.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopedValueRollback>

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

void PresetController::showPresetNews(const QString& fileName, const QString& what)
{
    m_status.showFitting(
        {QStringLiteral("Preset %1 %2").arg(fileName, what),
         QStringLiteral("Preset %1 %2").arg(QFileInfo(fileName).completeBaseName(), what),
         QStringLiteral("Preset %1").arg(what)});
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
    const QString name = QFileInfo(fileName).fileName();
    if (!writeWholeFile(fileName, presetFileBytes(text), &reason)) {
        showPresetNews(name, QStringLiteral("not saved"));
        m_context.prompts.showMessage(QStringLiteral("Error saving file: ") + reason);
        return;
    }
    showPresetNews(name, QStringLiteral("saved"));
    // The preset format has no room for the effect: the library's index keeps it beside the file.
    if (!recordPresetEffect(presetFolder(), fileName, m_context.effects.selectedEffectName,
                            &reason))
        m_context.log.PrintToConsole(QStringLiteral("The preset's effect could not be kept: ") +
                                     reason);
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
    const QString name = QFileInfo(fileName).fileName();
    const PresetFileRead read = readPresetFile(fileName);
    if (!read.refusal.isEmpty()) {
        showPresetNews(name, QStringLiteral("not loaded"));
        m_context.prompts.showMessage(QStringLiteral("Error loading file: ") + read.refusal);
        return {};
    }
    const QStringList lines = presetFileLines(read.bytes);
    // A file that is no preset is refused whole, as a file that cannot be read: nothing of it is
    // logged or applied.
    const PresetParse parse = parsePresetLines(lines);
    if (!parse.values) {
        showPresetNews(name, QStringLiteral("not loaded"));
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
    // A preset replaces what a compare shows: the compare ends, and the preset's own words say
    // what happened.
    if (m_compareEdits)
        endCompare();
    const PresetValues before = currentValues(m_context.parameters);
    const int sent = applyAndMark(values);
    const PresetValues after = currentValues(m_context.parameters);
    // What the pedal now holds, as far as the editor sent it, is what a compare goes back to.
    if (m_formFXsettings)
        m_formFXsettings->knownPedalValues().setReference(after);
    // What was not taken is named on the line, the first by name and reason when it is the only
    // one, and the whole list with the reasons in its tooltip. Where that does not fit the
    // status label, shorter forms say how many: with the preset's name without its extension,
    // then without its name (the dials that kept their value carry their own marks).
    static const QString locked = QStringLiteral("locked");
    static const QString unlock = QStringLiteral(": tick Settings > Enable All Parameters");
    static const QString pedalsOwn =
        QStringLiteral("the pedal's own setting, which the editor does not send");
    QStringList detail;
    if (sent < 0 && !m_lastNotSentWhy.isEmpty())
        detail << QStringLiteral("Not sent: ") + m_lastNotSentWhy;
    for (const QString& n : m_lastLocked)
        detail << QStringLiteral("%1 (%2%3)").arg(n, locked, unlock);
    for (const QString& n : m_lastPedalsOwn)
        detail << QStringLiteral("%1 (%2)").arg(n, pedalsOwn);
    const qsizetype notTaken = m_lastLocked.size() + m_lastPedalsOwn.size();
    const QString done =
        sent < 0 ? QStringLiteral("values not sent") : QStringLiteral("%1 sent").arg(sent);
    QString whole = QStringLiteral("Preset %1: %2").arg(name, done);
    if (notTaken == 1)
        whole += m_lastLocked.isEmpty()
                     ? QStringLiteral("; %1 not taken (%2)").arg(m_lastPedalsOwn.first(), pedalsOwn)
                     : QStringLiteral("; %1 not taken (%2)").arg(m_lastLocked.first(), locked);
    else if (notTaken > 1)
        whole += QStringLiteral("; %1 not taken").arg(notTaken);
    const QString shortDone =
        done + (notTaken > 0 ? QStringLiteral(", %1 not taken").arg(notTaken) : QString());
    const QString base = QFileInfo(name).completeBaseName();
    m_status.showFitting({whole, QStringLiteral("Preset %1: %2").arg(base, shortDone),
                          QStringLiteral("Preset: %1").arg(shortDone)},
                         detail.join(QLatin1Char('\n')));
    if (m_history)
        m_history->changed(-1, QStringLiteral("Load Preset %1").arg(name), before, after);
}

void PresetController::menuCopyPresetClick()
{
    const PresetValues values = currentValues(m_context.parameters);
    QString refusal;
    const QString line = presetTextLine(values, &refusal);
    // Only a line that a paste reads back as exactly these values goes on the clipboard.
    const PresetParse check = parsePresetText(line);
    if (line.isEmpty() || check.values != values) {
        m_context.prompts.showMessage(
            QStringLiteral("The preset cannot be copied as text: ") +
            (refusal.isEmpty() ? QStringLiteral("its line does not read back as these values.")
                               : refusal));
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

void PresetController::setHistory(EditHistory* history)
{
    m_history = history;
    if (!history)
        return;
    // A turn while the reference is on edits the reference: the player goes on from what is
    // shown and heard, and the compare ends. The turn joined the compare's step, so one Undo
    // brings the edits back.
    connect(history, &EditHistory::changeJoined, this, [this] {
        if (m_comparing || !m_compareEdits)
            return;
        endCompare();
        m_compareEndedByTurn = true;
        m_status.show(QString::fromLatin1(CompareEndedByTurn),
                      QString::fromLatin1(CompareEndedByTurnDetail));
    });
    // Undo and Redo go back to a moment of the history, and the compare is on when it was on
    // then: right after the start of a compare, the edits it held are the values before that
    // step (undoing End Compare, or redoing Compare), and the reference shows.
    connect(history, &EditHistory::replayed, this, [this] {
        m_compareEdits = m_history->lastStepStart(QStringLiteral("Compare"));
        const QStringList differences =
            m_compareEdits ? valueDifferences(*m_compareEdits, currentValues(m_context.parameters))
                           : QStringList();
        showCompareState(differences.join(QLatin1Char('\n')));
    });
    connect(history, &EditHistory::valuesChanged, this, [this] {
        if (m_comparing)
            return;
        // An undo or redo decides the compare once it is over.
        if (m_history->isReplaying() || !m_compareEdits)
            return;
        // Any other change while the reference is on also goes on from what is shown.
        endCompare();
        m_status.show(QString::fromLatin1(CompareEndedByTurn),
                      QStringLiteral("Compare ended: the change edited the reference you "
                                     "were hearing."));
    });
}

void PresetController::endCompare()
{
    m_compareEdits.reset();
    showCompareState({});
}

void PresetController::showCompareState(const QString& differences)
{
    const bool on = m_compareEdits.has_value();
    if (m_compareItem) {
        m_compareItem->setChecked(on);
        m_compareItem->setToolTip(on ? QStringLiteral("Showing the reference. From your edits:\n") +
                                           differences
                                     : QString::fromLatin1(CompareHint));
    }
    emit compareChanged(on, differences);
}

void PresetController::compareClick()
{
    m_compareEndedByTurn = false;
    const QScopedValueRollback<bool> comparing(m_comparing, true);
    const PresetValues shown = currentValues(m_context.parameters);
    if (m_compareEdits) {
        const PresetValues edits = *m_compareEdits;
        m_compareEdits.reset();
        const int sent = applyAndMark(edits);
        if (m_history)
            m_history->changed(-1, QStringLiteral("End Compare"), shown,
                               currentValues(m_context.parameters));
        m_status.show(sent < 0 ? QStringLiteral("Edits back here, not sent")
                               : QStringLiteral("Edits back: %1 sent").arg(sent));
        showCompareState({});
        return;
    }
    const std::optional<PresetValues> reference =
        m_formFXsettings ? m_formFXsettings->knownPedalValues().reference() : std::nullopt;
    const QStringList differences = reference ? valueDifferences(shown, *reference) : QStringList();
    if (differences.isEmpty()) {
        m_status.show(reference ? QStringLiteral("Compare: nothing differs")
                                : QStringLiteral("Compare: Request first"));
        showCompareState({});
        return;
    }
    const int sent = applyAndMark(*reference);
    m_compareEdits = shown;
    if (m_history) {
        m_history->changed(-1, QStringLiteral("Compare"), shown,
                           currentValues(m_context.parameters));
        m_history->joinNextChange(QStringLiteral("%1, ending Compare"));
    }
    // From the edits to the reference: what the player hears change.
    const QString detail = differences.join(QLatin1Char('\n'));
    m_status.show(sent < 0 ? QStringLiteral("Comparing, not sent") : QStringLiteral("Comparing"),
                  detail);
    showCompareState(detail);
}

int PresetController::applyAndMark(const PresetValues& values)
{
    const PresetValues before = currentValues(m_context.parameters);
    const int sent = ApplyPresetValues(values);
    if (!m_formFXsettings)
        return sent;
    NotTakenMarks marks;
    const auto mark = [&](const QStringList& names, NotTakenWhy why) {
        for (const QString& name : names) {
            if (const std::optional<int> n = parameterIndexByName(name))
                marks.insert(*n, notTakenText(why, *n, values[*n]));
        }
    };
    mark(m_lastLocked, NotTakenWhy::Locked);
    mark(m_lastPedalsOwn, NotTakenWhy::PedalsOwn);
    // Taken on the screen but not sent: the pedal does not have them either.
    const PresetValues after = currentValues(m_context.parameters);
    for (int n = 0; sent < 0 && n < ParameterCount; ++n) {
        if (after[n] != before[n])
            marks.insert(n, notTakenText(NotTakenWhy::NotSent, n, values[n], m_lastNotSentWhy));
    }
    m_formFXsettings->markNotTaken(marks);
    return sent;
}

int PresetController::ApplyPresetValues(const PresetValues& values)
{
    ParameterSet& p = m_context.parameters;
    const bool unlocked = m_formFXsettings && m_formFXsettings->allParametersEnabled;
    QStringList pedalsOwn;
    QStringList locked;
    std::array<bool, ParameterCount> changed{};
    for (int n = 0; n < ParameterCount; ++n) {
        if (p.value(n) == values[n])
            continue;
        const QString name(ParameterSet::info(n).windowName);
        // The controls that only show the pedal's own settings keep showing the pedal's value,
        // and a locked dial keeps its value: neither is set here nor sent, as on every path.
        const MessageRule rule = messageRule(n, unlocked);
        if (rule == MessageRule::Locked) {
            locked << name;
            continue;
        }
        if (rule != MessageRule::Sent) {
            pedalsOwn << name;
            continue;
        }
        changed[n] = true;
        p.setValue(n, values[n]);
    }
    if (m_formFXsettings)
        m_formFXsettings->ShowParameterObjects();
    if (!pedalsOwn.isEmpty())
        m_context.log.PrintToConsole(PedalMessages::presetPedalsOwn(pedalsOwn));
    if (!locked.isEmpty())
        m_context.log.PrintToConsole(PedalMessages::presetLocked(locked));
    m_lastLocked = locked;
    m_lastPedalsOwn = pedalsOwn;
    m_lastNotSentWhy.clear();

    QStringList unsent;
    for (int n = 0; n < ParameterCount; ++n) {
        if (changed[n])
            unsent << QString(ParameterSet::info(n).objectName);
    }
    if (unsent.isEmpty())
        return 0;
    if (const std::optional<QString> why = m_context.pedal().liveMessagesBlocked(p)) {
        m_context.log.PrintToConsole(
            PedalMessages::presetNotSent(*why, unsent.join(QStringLiteral(", "))));
        m_lastNotSentWhy = *why;
        return -1;
    }
    int sent = 0;
    for (int n = 0; n < ParameterCount; ++n) {
        if (changed[n] && m_context.pedal().sendLiveParameter(p.address(n), p.value(n), p).done())
            ++sent;
    }
    return sent;
}

} // namespace gravoc
