#include <QtTest>
class TstOptionLayout : public QObject { Q_OBJECT };
QTEST_MAIN(TstOptionLayout)
#include "tst_option_layout.moc"
