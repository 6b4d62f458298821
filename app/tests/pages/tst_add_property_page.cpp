#include "app_harness.h"

#include <QTest>

class AddPropertyPageTest : public QObject
{
    Q_OBJECT

private slots:
    void opens()
    {
        AppHarness harness({});
        QVERIFY(harness.window());
    }
};

QTEST_MAIN(AddPropertyPageTest)
#include "tst_add_property_page.moc"
