#include <QTest>
class EngineRunnerTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(EngineRunnerTest)
#include "EngineRunnerTest.moc"
