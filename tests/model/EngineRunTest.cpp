#include <QTest>
class EngineRunTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(EngineRunTest)
#include "EngineRunTest.moc"
