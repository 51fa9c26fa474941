#include <QTest>
class CancelTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(CancelTest)
#include "CancelTest.moc"
