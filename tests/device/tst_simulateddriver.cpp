#include <QTest>
class TestSimulatedDriver : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestSimulatedDriver)
#include "tst_simulateddriver.moc"
