// The pedal's parameter objects, the addresses taken from the algorithm header, and the
// arithmetic between a dial's angle and a parameter's device value.

#include "base/DebugLog.h"
#include "parameters/ParameterModel.h"

#include <QHash>
#include <QTest>

#include <functional>
#include <type_traits>
#include <vector>

using namespace gravoc;

// Registers ValueForm with Qt's metatype system, which QTest::addColumn and QFETCH need before the
// enum can be a data column in parameters_data.
Q_DECLARE_METATYPE(gravoc::ValueForm)

// The fields as the presets and the messages to the pedal expect them.
static_assert(std::is_same_v<decltype(standard_parameter::is_assigned), bool>);
static_assert(std::is_same_v<decltype(standard_parameter::num_of_addresses), std::uint8_t>);
static_assert(std::is_same_v<decltype(standard_parameter::parameter_name), QString>);
static_assert(std::is_same_v<decltype(standard_parameter::parameter_type), std::uint8_t>);
static_assert(std::is_same_v<decltype(standard_parameter::control_type), bool>);
static_assert(std::is_same_v<decltype(standard_parameter::value), std::uint32_t>);
static_assert(std::is_same_v<decltype(standard_parameter::address), std::uint16_t>);
static_assert(std::is_same_v<decltype(assignable_parameter::address), std::uint16_t>);
static_assert(std::is_same_v<decltype(assignable_parameter::is_assigned), bool>);
static_assert(std::is_same_v<decltype(assignable_parameter::num_of_addresses), std::uint8_t>);
static_assert(std::is_same_v<decltype(assignable_parameter::parameter_name), QString>);
static_assert(std::is_same_v<decltype(assignable_parameter::parameter_type), std::uint8_t>);
static_assert(std::is_same_v<decltype(assignable_parameter::control_type), bool>);
static_assert(std::is_same_v<decltype(assignable_parameter::value), std::uint32_t>);
static_assert(
    std::is_same_v<std::remove_cvref_t<decltype(WavePitchTable)>::value_type, std::int32_t>);
// Twenty-five entries, one per semitone; wavePitchTable reads rows 0 to 24, named -12 to +12.
static_assert(WavePitchTable.size() == 25);

namespace {

// The seventeen groups of the algorithm image the editor carries.
const QStringList ShippedGroups = {"000B", "0106", "0090", "008D", "0003", "0098",
                                   "00A2", "0097", "008F", "0107", "003D", "0079",
                                   "0042", "000A", "0105", "0091", "0089"};
// Their addresses in parameter order; paramRange (index 10) has no group.
const QList<int> ShippedAddresses = {0x000B, 0x0106, 0x0090, 0x008D, 0x0003, 0x0098, 0x00A2, 0x0097,
                                     0x008F, 0x0107, 0,      0x000A, 0x0105, 0x0091, 0x0089};

// Builds a header line from a six-character image prefix followed by the groups run together, so
// seventeen four-digit groups give 6 + 17 * 4 = 74 characters, the length the refresh rows accept
// exactly.
QString header(const QStringList& groups, const QString& image = QStringLiteral("0013A0"))
{
    return image + groups.join(QString());
}

// Group k holds `first + k * step` as four hex digits.
QStringList groupsFrom(int first, int step, bool lowerCase)
{
    QStringList groups;
    for (int k = 0; k < 17; ++k) {
        // Field width 4 with a '0' fill pads to four hex digits; with first 0xA0B0 and step
        // 0x0101, group 1 is "a1b1" or "A1B1" and group 16 is 0xB0C0, so every value used here
        // stays within four digits.
        const QString group = QStringLiteral("%1").arg(first + k * step, 4, 16, QLatin1Char('0'));
        groups << (lowerCase ? group.toLower() : group.toUpper());
    }
    return groups;
}

QList<int> addressesFrom(int first, int step)
{
    QList<int> addresses;
    // Maps the fifteen parameters to groups 0 to 9, then -1 for paramRange, which gets address 0,
    // then groups 13 to 16; groups 10, 11 and 12 go to no parameter, as in ShippedAddresses.
    for (int group : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 13, 14, 15, 16})
        addresses << (group < 0 ? 0 : first + group * step);
    return addresses;
}

// Reads the addresses back through the index accessor in parameter order, so the result compares
// directly with the expected lists.
QList<int> addressesOf(const ParameterSet& set)
{
    QList<int> addresses;
    for (int i = 0; i < ParameterCount; ++i)
        addresses << set.address(i);
    return addresses;
}

// The string is taken by value, so only the copy changes; `at` is zero-based, so "character 7" in
// the rows below is index 6, the first digit after the six image characters.
QString replaced(QString text, qsizetype at, QChar c)
{
    text[at] = c;
    return text;
}

// The fields of one named object, whichever its class.
struct Fields {
    bool assignable;
    bool isAssigned;
    std::uint8_t numOfAddresses;
    QString name;
    std::uint8_t type;
    bool controlType;
    // The flags and name are copies, but value and address point into the ParameterSet, so a test
    // can write through them and read the change back by index; they are valid only while that set
    // lives.
    std::uint32_t* value;
    std::uint16_t* address;
};

// Collects the fields of all fifteen objects keyed by object name; the set is taken by non-const
// reference because the value and address pointers refer into it.
QHash<QString, Fields> fieldsByObjectName(ParameterSet& set)
{
    QHash<QString, Fields> fields;
    // Two lambdas are needed because standard_parameter and assignable_parameter are separate
    // types; each records in the first field which kind the object is.
    const auto standard = [&](const char* object, standard_parameter& p) {
        fields.insert(object, {false, p.is_assigned, p.num_of_addresses, p.parameter_name,
                               p.parameter_type, p.control_type, &p.value, &p.address});
    };
    const auto assignable = [&](const char* object, assignable_parameter& p) {
        fields.insert(object, {true, p.is_assigned, p.num_of_addresses, p.parameter_name,
                               p.parameter_type, p.control_type, &p.value, &p.address});
    };
    standard("paramDry", set.paramDry);
    standard("paramSubMix", set.paramSubMix);
    standard("paramMinus1Oct", set.paramMinus1Oct);
    standard("paramMinus2Oct", set.paramMinus2Oct);
    standard("paramWave", set.paramWave);
    standard("paramLowPass", set.paramLowPass);
    standard("paramHighPass", set.paramHighPass);
    standard("paramAttack", set.paramAttack);
    standard("paramBalance", set.paramBalance);
    standard("paramSplit", set.paramSplit);
    standard("paramRange", set.paramRange);
    assignable("paramInputLevel", set.paramInputLevel);
    assignable("paramWaveClip", set.paramWaveClip);
    assignable("paramWave2Level", set.paramWave2Level);
    assignable("paramWave2Pitch", set.paramWave2Pitch);
    return fields;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills a table of named rows,
// and the slot of the same name without the suffix runs once per row, reading the columns with
// QFETCH.
class TestParameterModel : public QObject {
    Q_OBJECT
private slots:
    void dialAngle_data();
    void dialAngle();
    void valueToDialAngle_data();
    void valueToDialAngle();
    void positionToLevelRoundsHalvesToEven_data();
    void positionToLevelRoundsHalvesToEven();
    void shownValueReadsBackOneLevelHigher();
    void interpolate_data();
    void interpolate();
    void parameters_data();
    void parameters();
    void assignableObjectsAreCreatedFirst();
    void wavePitchTable_data();
    void wavePitchTable();
    void refreshParameterAddresses_data();
    void refreshParameterAddresses();
};

void TestParameterModel::dialAngle_data()
{
    // Each row follows one angle through every stage: the snapped angle, the dial position, the
    // level rounded from it, and the device value, which is the level shifted left 13 bits, e.g.
    // 852 << 13 = 0x6A8000.
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("snapped");
    QTest::addColumn<double>("position");
    QTest::addColumn<qint64>("level");
    QTest::addColumn<quint32>("value");

    // Angles between the two stops fall in a dead zone and snap to a stop; -90 lies 45 degrees
    // from both and goes to the minimum, while -89 is nearer the maximum.
    QTest::newRow("dead zone -90 to minimum stop") << -90.0 << -135.0 << 0.0 << qint64(0) << 0u;
    QTest::newRow("dead zone -89 to maximum stop")
        << -89.0 << -45.0 << 269.0 << qint64(1023) << 0x7FE000u;
    QTest::newRow("minimum stop") << -135.0 << -135.0 << 0.0 << qint64(0) << 0u;
    QTest::newRow("one past minimum stop") << -136.0 << -136.0 << 1.0 << qint64(4) << 0x8000u;
    QTest::newRow("maximum stop") << -45.0 << -45.0 << 269.0 << qint64(1023) << 0x7FE000u;
    // Positions run from 0 at -135 to 269 at -45, and these rows fit level = round(position * 1023
    // / 269): position 224 gives 851.87, level 852; position 1 gives 3.80, level 4.
    QTest::newRow("0") << 0.0 << 0.0 << 224.0 << qint64(852) << 0x6A8000u;
    QTest::newRow("-1") << -1.0 << -1.0 << 225.0 << qint64(856) << 0x6B0000u;
    QTest::newRow("-179") << -179.0 << -179.0 << 44.0 << qint64(167) << 0x14E000u;
    // 180 and -180 point the dial the same way and both give position 44, the same as -179.
    QTest::newRow("180") << 180.0 << 180.0 << 44.0 << qint64(167) << 0x14E000u;
    QTest::newRow("-180 as 180") << -180.0 << -180.0 << 44.0 << qint64(167) << 0x14E000u;
    QTest::newRow("90") << 90.0 << 90.0 << 134.0 << qint64(510) << 0x3FC000u;
}

void TestParameterModel::dialAngle()
{
    QFETCH(double, angle);
    QFETCH(double, snapped);
    QFETCH(double, position);
    QFETCH(qint64, level);
    QFETCH(quint32, value);

    QCOMPARE(SnapDialAngle(angle), snapped);
    QCOMPARE(DialAngleToPosition(snapped), position);
    QCOMPARE(PositionToLevel(position), level);
    // DialAngleToLevelValue gets the raw angle, and the dead-zone rows show it snaps the same way
    // the three separate calls above do.
    QCOMPARE(DialAngleToLevelValue(angle), value);
}

void TestParameterModel::valueToDialAngle_data()
{
    QTest::addColumn<quint32>("value");
    // scale is a parameter's displayScale (1024 for levels, 24, 16 or 12 for steps); reversed
    // flips the dial so the largest value shows at the minimum stop, as the attack rows show.
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("angle");

    QTest::newRow("level 0") << 0u << 1024 << false << -135;
    // With scale 1024 the level is value >> 13: level 169 lands on -179 and level 170 crosses to
    // 180, either side of the ±180 seam.
    QTest::newRow("level 169") << (169u << 13) << 1024 << false << -179;
    QTest::newRow("level 170") << (170u << 13) << 1024 << false << 180;
    QTest::newRow("level 512 (0x400000)") << 0x400000u << 1024 << false << 89;
    QTest::newRow("level 852 (0x6A8000)") << 0x6A8000u << 1024 << false << -1;
    QTest::newRow("level 1023 (0x7FE000)") << 0x7FE000u << 1024 << false << -45;
    // Both 0x800000, one level past 1023, and 0xFFFFFFFF are held at the maximum stop -45 rather
    // than wrapping.
    QTest::newRow("0x800000") << 0x800000u << 1024 << false << -45;
    QTest::newRow("0xFFFFFFFF") << 0xFFFFFFFFu << 1024 << false << -45;
    QTest::newRow("low pass 0") << 0u << 24 << false << -135;
    // The h in a row name is the level a step count is turned into; half of 24 steps gives 511 and
    // shows 90, while half of 16 gives 512 and shows 89, so the two scales do not meet at the same
    // angle.
    QTest::newRow("low pass 12 (h 511)") << 12u << 24 << false << 90;
    QTest::newRow("low pass 24 (h 1023)") << 24u << 24 << false << -45;
    QTest::newRow("high pass 8 (h 512)") << 8u << 16 << false << 89;
    QTest::newRow("high pass 16 (h 1024 held)") << 16u << 16 << false << -45;
    // Here the scaled product wraps to 0, so this value shows the minimum stop instead of being
    // held at the maximum.
    QTest::newRow("product wraps to 0") << 0x800000u << 16 << false << -135;
    QTest::newRow("attack 0") << 0u << 12 << true << -45;
    QTest::newRow("attack 6 (h 511)") << 6u << 12 << true << 89;
    QTest::newRow("attack 12") << 12u << 12 << true << -135;
}

void TestParameterModel::valueToDialAngle()
{
    QFETCH(quint32, value);
    QFETCH(int, scale);
    QFETCH(bool, reversed);
    QFETCH(int, angle);

    QCOMPARE(ValueToDialAngle(value, scale, reversed), angle);
}

void TestParameterModel::positionToLevelRoundsHalvesToEven_data()
{
    // The 4.5 and 16.5 rows go down to their even neighbours while 511.5 goes up to 512 (134.5 *
    // 1023 / 269 = 511.5), so neither truncation nor round-half-up would pass all three.
    QTest::addColumn<double>("position");
    QTest::addColumn<qint64>("level");

    // Positions whose level before rounding is exactly a half.
    QTest::newRow("4.5") << 0x1.2eebbaeebbaefp+0 << qint64(4);
    QTest::newRow("16.5") << 0x1.15ad6b5ad6b5bp+2 << qint64(16);
    QTest::newRow("511.5") << 134.5 << qint64(512);
}

void TestParameterModel::positionToLevelRoundsHalvesToEven()
{
    QFETCH(double, position);
    QFETCH(qint64, level);

    QCOMPARE(PositionToLevel(position), level);
}

void TestParameterModel::shownValueReadsBackOneLevelHigher()
{
    // 0x6A8000 is level 852 and is shown at -1 degrees; reading -1 back gives position 225, which
    // rounds to level 856 = 0x6B0000, so showing a value and reading the dial back moves it up one
    // dial step, four levels.
    const std::int32_t shown = ValueToDialAngle(0x6A8000, 1024, false);
    QCOMPARE(shown, -1);
    const double position = DialAngleToPosition(SnapDialAngle(shown));
    QCOMPARE(position, 225.0);
    QCOMPARE(PositionToLevel(position), qint64(856));
    QCOMPARE(DialAngleToLevelValue(shown), 0x6B0000u);
}

void TestParameterModel::interpolate_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y0");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("y");

    // The rows fit integer y0 + (x - x0) * (y1 - y0) / (x1 - x0): 10 + 4 / 3 gives 11, and in the
    // falling row -2 / 3 truncates toward zero to 0, not down to -1.
    QTest::newRow("rising, truncated") << 2 << 0 << 3 << 10 << 12 << 11;
    QTest::newRow("falling, truncated toward zero") << 1 << 0 << 3 << 0 << -2 << 0;
    QTest::newRow("end point") << 3 << 0 << 3 << 0 << -2 << -2;
    // When x0 equals x1 the result is y0, 7, not y1.
    QTest::newRow("single point") << 5 << 5 << 5 << 7 << 9 << 7;
}

void TestParameterModel::interpolate()
{
    QFETCH(int, x);
    QFETCH(int, x0);
    QFETCH(int, x1);
    QFETCH(int, y0);
    QFETCH(int, y1);
    QFETCH(int, y);

    QCOMPARE(Interpolate(x, x0, x1, y0, y1), y);
}

void TestParameterModel::parameters_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("assignable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("logLabel");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<ValueForm>("form");

    // The object name doubles as the row tag, which parameters() reads back with currentDataTag to
    // find the same object in fieldsByObjectName.
    const auto row = [](int index, const char* object, bool assignable, const char* name, int type,
                        const char* label, int scale, bool reversed, ValueForm form) {
        QTest::newRow(object) << index << assignable << QString::fromLatin1(name) << type
                              << QString::fromLatin1(label) << scale << reversed << form;
    };
    using F = ValueForm;
    row(0, "paramDry", false, "", 0, "Dry: \t", 1024, false, F::Level);
    row(1, "paramSubMix", false, "", 0, "Sub Mix: ", 1024, false, F::Level);
    row(2, "paramMinus1Oct", false, "", 0, "Sub -1: \t", 1024, false, F::Level);
    row(3, "paramMinus2Oct", false, "", 0, "Sub -2: \t", 1024, false, F::Level);
    // The rows with form Switch or PitchList carry scale 0; only Level and Steps rows have a dial
    // scale.
    row(4, "paramWave", false, "", 0, "Wave: \t", 0, false, F::Switch);
    row(5, "paramLowPass", false, "", 0, "LPF: \t", 24, false, F::Steps);
    row(6, "paramHighPass", false, "", 0, "HPF: \t", 16, false, F::Steps);
    row(7, "paramAttack", false, "", 0, "Attack: \t", 12, true, F::Steps);
    row(8, "paramBalance", false, "", 0, "Balance: \t", 0, false, F::Switch);
    row(9, "paramSplit", false, "", 0, "Split: \t", 0, false, F::Switch);
    row(10, "paramRange", false, "", 0, "Range: \t", 16, false, F::Steps);
    row(11, "paramInputLevel", true, "Input Level", 0, "Input Lvl: \t", 1024, false, F::Level);
    row(12, "paramWaveClip", true, "Wave Clip", 1, "Clip: \t", 1024, false, F::Level);
    row(13, "paramWave2Level", true, "Wave II Level", 2, "Wave 2 Lvl: \t", 1024, false, F::Level);
    row(14, "paramWave2Pitch", true, "Wave II Pitch", 3, "Wave 2 Pitch: \t", 0, false,
        F::PitchList);
}

void TestParameterModel::parameters()
{
    QFETCH(int, index);
    QFETCH(bool, assignable);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, logLabel);
    QFETCH(int, scale);
    QFETCH(bool, reversed);
    QFETCH(ValueForm, form);

    ParameterSet set;
    const QString object = QString::fromLatin1(QTest::currentDataTag());
    const Fields fields = fieldsByObjectName(set).value(object);
    QCOMPARE(fields.assignable, assignable);
    QCOMPARE(fields.name, name);
    QCOMPARE(int(fields.type), type);
    // Every object starts with one address, not assigned, control type false and value 0; only the
    // address default differs, 0xFFFF for the four assignable objects and 0 for the standard ones.
    QCOMPARE(int(fields.numOfAddresses), 1);
    QCOMPARE(fields.isAssigned, false);
    QCOMPARE(fields.controlType, false);
    QCOMPARE(*fields.value, 0u);
    QCOMPARE(int(*fields.address), assignable ? 0xFFFF : 0);

    // The index reaches this object and no other.
    set.setValue(index, 0xA5000000u + index);
    // 0xA5000000 + index differs for each index, so a write that reached the wrong object would
    // show as a wrong number here or a non-zero value in the loop.
    QCOMPARE(*fields.value, 0xA5000000u + index);
    for (int other = 0; other < ParameterCount; ++other) {
        if (other != index)
            QCOMPARE(set.value(other), 0u);
    }
    QCOMPARE(set.value(index), 0xA5000000u + index);
    *fields.address = 0x4321;
    // Writing through the pointer and reading by index checks that address(index) reads the same
    // field fieldsByObjectName exposes.
    QCOMPARE(int(set.address(index)), 0x4321);

    // info() is static, so the display metadata belongs to the index, not to a set instance; its
    // objectName must match the row's object name.
    const ParameterInfo& info = ParameterSet::info(index);
    QCOMPARE(QString(info.objectName), object);
    QCOMPARE(QString(info.logLabel), logLabel);
    QCOMPARE(info.displayScale, scale);
    QCOMPARE(info.reversed, reversed);
    QCOMPARE(info.form, form);
}

void TestParameterModel::assignableObjectsAreCreatedFirst()
{
    // Members are constructed in the order they are laid out.
    const ParameterSet set;
    // The expected order is the four assignable objects, then the eleven standard ones in index
    // order; std::less gives a total order on pointers, and the failure message is the position i
    // of the first pair out of order.
    const std::vector<const void*> creation = {
        &set.paramInputLevel, &set.paramWaveClip, &set.paramWave2Level, &set.paramWave2Pitch,
        &set.paramDry,        &set.paramSubMix,   &set.paramMinus1Oct,  &set.paramMinus2Oct,
        &set.paramWave,       &set.paramLowPass,  &set.paramHighPass,   &set.paramAttack,
        &set.paramBalance,    &set.paramSplit,    &set.paramRange};
    for (std::size_t i = 1; i < creation.size(); ++i)
        QVERIFY2(std::less<const void*>()(creation[i - 1], creation[i]), QByteArray::number(i));
}

void TestParameterModel::wavePitchTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("ratio");

    // With 0x400000 at row 12 (0), row 0 (-12) holds half of it and row 24 (+12) double, an octave
    // each way.
    QTest::newRow("-12") << 0 << 0x200000;
    QTest::newRow("0") << 12 << 0x400000;
    QTest::newRow("+1") << 13 << 0x455558;
    QTest::newRow("+12") << 24 << 0x800000;
}

void TestParameterModel::wavePitchTable()
{
    QFETCH(int, row);
    QFETCH(int, ratio);

    QCOMPARE(WavePitchTable[static_cast<std::size_t>(row)], ratio);
}

void TestParameterModel::refreshParameterAddresses_data()
{
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QStringList>("logLines");

    // What an earlier effect's header left; a header that is refused keeps it, out of use.
    const QList<int> previous = addressesFrom(0x1100, 1);
    // A refused header logs the first two kept addresses, "1100" and "1101", then this message.
    const QStringList previousLog = {
        "1100", "1101",
        "No parameter addresses in this effect's header: no live message is sent until an "
        "effect with a readable header is opened."};
    // These rows show that only the first line is read and only its first 74 characters: trailing
    // text and a second line are ignored, the six image characters may be anything, and an empty
    // or 73-character first line fails even if a later line is valid. Any non-hex digit in the 68
    // group characters fails too, even in group 11, which no parameter uses; index 6 + 4 * 11 + 2
    // = 52 is its third digit.
    const QString shipped = header(ShippedGroups);
    // A successful read logs the first two groups as upper-case hex, even when the header used
    // lower case.
    const QStringList shippedLog = {"000B", "0106"};

    QTest::newRow("shipped image")
        << QStringList{shipped + "0F1E2D3C4B5A69788796A5B4C3D2E1F0", "0123"} << true
        << ShippedAddresses << shippedLog;
    QTest::newRow("exactly 74 characters")
        << QStringList{shipped} << true << ShippedAddresses << shippedLog;
    QTest::newRow("lower-case digits")
        << QStringList{header(groupsFrom(0xA0B0, 0x0101, true))} << true
        << addressesFrom(0xA0B0, 0x0101) << QStringList{"A0B0", "A1B1"};
    QTest::newRow("image characters not read")
        << QStringList{header(ShippedGroups, "ZZ  ZZ")} << true << ShippedAddresses << shippedLog;
    QTest::newRow("no text") << QStringList{} << false << previous << previousLog;
    QTest::newRow("empty first line")
        << QStringList{QString(), shipped} << false << previous << previousLog;
    QTest::newRow("73 characters")
        << QStringList{shipped.chopped(1)} << false << previous << previousLog;
    QTest::newRow("non-hex at character 7")
        << QStringList{replaced(shipped, 6, 'G')} << false << previous << previousLog;
    QTest::newRow("non-hex at character 74")
        << QStringList{replaced(shipped, 73, 'x')} << false << previous << previousLog;
    QTest::newRow("non-hex in a dropped group")
        << QStringList{replaced(shipped, 6 + 4 * 11 + 2, ' ')} << false << previous << previousLog;
}

void TestParameterModel::refreshParameterAddresses()
{
    QFETCH(QStringList, text);
    QFETCH(bool, ok);
    QFETCH(QList<int>, addresses);
    QFETCH(QStringList, logLines);

    ParameterSet set;
    DebugLog log;
    // Seeds the set from a header with addresses from 0x1100 so the refused rows can show those
    // addresses kept; the log is then cleared so only the lines from the call under test are
    // compared.
    QVERIFY(set.RefreshParameterAddresses({header(groupsFrom(0x1100, 1, false))}, log));
    log.clear();

    QCOMPARE(set.RefreshParameterAddresses(text, log), ok);
    // addressesRead follows the return value, so after a refused header the kept addresses are
    // marked as not in use.
    QCOMPARE(set.addressesRead, ok);
    QCOMPARE(addressesOf(set), addresses);
    QCOMPARE(log.lines(), logLines);
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, as nothing here needs a GUI; the moc
// include below is needed because the Q_OBJECT test class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestParameterModel)
#include "tst_parametermodel.moc"
