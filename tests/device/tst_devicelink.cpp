#include <QTest>
class TestDeviceLink : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
