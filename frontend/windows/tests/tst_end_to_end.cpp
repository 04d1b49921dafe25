// A whole dose calculation through the windows with the real engine: step 1 starts a
// spectrum generator (a stand-in that writes B_SPCTL.dat and AGD-temp.txt through the
// spectrum model, as the generator's OK does), step 2 writes Phantom.dat, step 3 starts
// sub_Tolvan_6 for 20000 histories, the results button evaluates its F2B.dat, and the
// result is saved and loaded back.
#include <QtTest>

#include "Form1.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "Module1.h"
#include "WindowSession.h"

using namespace frontend;
using namespace frontend::testing;

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void doseCalculationFromTheMainMenu()
    {
        WindowSession session;
        const QDir installation(QStringLiteral(TOLVAN_APP_DIR));
        for (const QString& name : installation.entryList(QDir::Files))
            if (name != QLatin1String("Tolvan_V6") && name != QLatin1String("Pelrin-ZEV6"))
                QVERIFY(QFile::copy(installation.filePath(name), session.path(name)));
        QFile::setPermissions(session.path(QStringLiteral("sub_Tolvan_6")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        session.standIn(QStringLiteral("Pelrin-ZEV6"),
                        "exec '" TOLVAN_SPECTRUM_EXAMPLE "' --data . . > spectrum.log 2>&1\n");

        click(session.form3->Command1);
        QTRY_VERIFY_WITH_TIMEOUT(session.exists(QStringLiteral("AGD-temp.txt")), 20000);
        click(session.form3->Command2);
        type(Form4Slot().peek()->Text1, QStringLiteral("30"));
        click(Form4Slot().peek()->Command5);
        QCOMPARE(session.read(QStringLiteral("Phantom.dat")), QByteArray("5\r\n 3.0\r\n"));
        click(session.form3->Command3);
        type(Form1Slot().peek()->Text1, QStringLiteral("20000"));
        click(Form1Slot().peek()->Command1);
        QCOMPARE(session.messages().size(), size_t(0));
        QTRY_VERIFY_WITH_TIMEOUT(session.exists(QStringLiteral("F2B.dat")), 60000);
        QTest::qWait(200);  // the engine renames its whole file into place; let it end

        click(session.form3->Command4);
        QVERIFY2(session.messages().empty(), qPrintable(session.lastMessage()));
        Form2* form2 = Form2Slot().peek();
        const ResultRecord& r = Module1().Record;
        QCOMPARE(r.SettingsLines[0], std::string("ターゲット：モリブデン"));
        QCOMPARE(r.SettingsLines[9], std::string("被射体厚 = 3.0 [cm]"));
        QCOMPARE(r.SettingsLines[12], std::string("ヒストリー数 = 2.00E+04"));
        QVERIFY(r.ReferenceDose > 0);
        QVERIFY(r.MaxGlandularDose > r.AverageGlandularDose && r.AverageGlandularDose > 0);
        QVERIFY(r.Pdd(2, 0, 30) > 0);
        QCOMPARE(r.Pdd(2, 0, 31), 0.0);  // beyond the 30 mm phantom
        QCOMPARE(form2->Line4->x1(), 2600.0);
        form2->Picture1_MouseMove(3100, 3000);
        QVERIFY(form2->Text4->text().isEmpty());

        type(form2->Text2, QStringLiteral("e2e"));
        click(form2->Command3);
        click(form2->Command2);
        clickName(form2->File1, QStringLiteral("e2e.tv6"));
        click(form2->Command1);
        QVERIFY2(session.messages().empty(), qPrintable(session.lastMessage()));
        QCOMPARE(Module1().Record.SettingsLines[12], std::string("ヒストリー数 = 2.00E+04"));
        QCOMPARE(Module1().ResultShown, 1);

        click(session.form3->Command5);
        for (const char* name : {"HIST.dat", "Phantom.dat", "F2B.dat", "AGD-temp.txt", "B_SPCTL.dat"})
            QVERIFY2(!session.exists(QString::fromLatin1(name)), name);
        QVERIFY(session.exists(QStringLiteral("Ransu.ini")));
        QVERIFY(session.exists(QStringLiteral("e2e.tv6")));
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
