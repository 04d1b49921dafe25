// Start-up of the spectrum window with its tables missing or broken: an
// error box naming the file, and the program ends before the window shows.
#include <QtTest>

#include "SpectrumWindowSession.h"

using pelrin::testing::Session;

class Form2StartupTest : public QObject {
    Q_OBJECT
private slots:
    void brokenTablesEndTheProgram_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");  // empty: the file is removed
        QTest::newRow("MUs3.dat missing") << "MUs3.dat" << QByteArray();
        QTest::newRow("Mo-STP.dat missing") << "Mo-STP.dat" << QByteArray();
        QTest::newRow("MUs3.dat short") << "MUs3.dat" << QByteArray("header\r\n0.2 1 2 3 4 5 6 7 8 9\r\n");
        QTest::newRow("MUs3.dat not numeric") << "MUs3.dat" << QByteArray("header\r\n0.2 1 2 x 4 5 6 7 8 9\r\n");
        QTest::newRow("Mo-STP.dat short") << "Mo-STP.dat" << QByteArray("header\r\n1, 60\r\n2, 40\r\n");
    }
    void brokenTablesEndTheProgram()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        Session session;
        if (content.isEmpty())
            QFile::remove(session.path(file));
        else
            session.write(file, content);
        pelrin::Form2* form = session.open();
        QCOMPARE(session.messages().size(), size_t(1));
        QCOMPARE(session.messages()[0].kind, toolkit::MessageKind::Exclamation);
        // The Japanese line says where to look, the model's English line names the file.
        const QStringList text = session.messages()[0].text.split(QLatin1Char('\n'));
        QCOMPARE(text.size(), 2);
        QVERIFY2(text[0].contains(QStringLiteral("作業フォルダの MUs3.dat と Mo-STP.dat を確かめて下さい")),
                 qPrintable(text[0]));
        QVERIFY2(text[1].startsWith(file), qPrintable(text[1]));
        QCOMPARE(session.ends().size(), size_t(1));
        QVERIFY(session.ends()[0] != 0);
        QVERIFY(!form->isVisible());
    }

    // A header line of any content is skipped whole.
    void headersMayHoldAnything()
    {
        Session session;
        QByteArray mus = session.read("MUs3.dat");
        mus.replace(0, mus.indexOf('\n'), "1, 2, 3 header with numbers");
        session.write("MUs3.dat", mus);
        pelrin::Form2* form = session.open();
        QVERIFY(session.messages().empty());
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(Form2StartupTest)
#include "tst_form2_startup.moc"
