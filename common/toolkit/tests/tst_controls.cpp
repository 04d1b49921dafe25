#include <QSignalSpy>
#include <QtTest>

#include "toolkit/Controls.h"

using namespace toolkit;

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void controlsArePlacedByTwipsAndNamed()
    {
        QWidget window;
        auto* label = new Label(&window, "Label19", "40 keV 以上", {5400, 0, 6000, 300});
        auto* text = new TextBox(&window, "Text1", {10500, 7200, 855, 330});
        QCOMPARE(label->geometry(), QRect(360, 0, 400, 20));
        QCOMPARE(text->geometry(), QRect(700, 480, 57, 22));
        QCOMPARE(window.findChild<TextBox*>("Text1"), text);
        text->setCentred(true);
        QVERIFY(text->alignment() & Qt::AlignHCenter);
    }

    void optionButtonsOfAFrameExcludeEachOtherAndCanAllBeUnselected()
    {
        QWidget window;
        auto* frame = new Frame(&window, "Frame1", "ターゲット", {240, 6840, 4000, 1000});
        auto* mo = new OptionButton(frame, "Option1", "モリブデン", {120, 240, 1500, 300});
        auto* w = new OptionButton(frame, "Option2", "タングステン", {1800, 240, 1500, 300});
        QSignalSpy clicks(w, &QAbstractButton::clicked);
        mo->setSelected(true);
        w->setSelected(true);
        QVERIFY(!mo->isChecked());
        QCOMPARE(clicks.count(), 0);  // selecting by code is not a click
        w->setSelected(false);
        QVERIFY(!mo->isChecked() && !w->isChecked());
        QVERIFY(w->autoExclusive());
        window.show();
        QTest::mouseClick(mo, Qt::LeftButton);
        QVERIFY(mo->isChecked());
        QTest::mouseClick(w, Qt::LeftButton);
        QVERIFY(w->isChecked() && !mo->isChecked());
        QCOMPARE(clicks.count(), 1);
    }

    void comboListsAreEditable()
    {
        QWidget window;
        auto* combo = new ComboList(&window, "Combo2", {0, 0, 1000, 330}, {"0", "0.025", "0.05"});
        QCOMPARE(combo->count(), 3);
        combo->setText("0.025");
        QCOMPARE(combo->text(), QStringLiteral("0.025"));
        window.show();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);  // steps on from the item shown
        QCOMPARE(combo->text(), QStringLiteral("0.05"));
        combo->setText("");
        combo->setFocus();
        QTest::keyClicks(combo, "0.1mm");
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(combo->text(), QStringLiteral("0.1mm"));
        QCOMPARE(combo->count(), 3);  // typing does not add items
    }

    void buttonsCarryFaceColourPictureAndTooltip()
    {
        QWidget window;
        auto* bye = new CommandButton(&window, "Command5", "", {0, 0, 600, 600});
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        bye->setPicture(picture);
        bye->setToolTip("  bye ");
        bye->setFaceColour(QColor(255, 255, 192));
        QCOMPARE(bye->accessibleName(), QStringLiteral("Command5"));
        QVERIFY(!bye->icon().isNull());
        QCOMPARE(bye->palette().color(QPalette::Button), QColor(255, 255, 192));
        QSignalSpy clicks(bye, &QAbstractButton::clicked);
        window.show();
        QTest::mouseClick(bye, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        bye->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(bye, key);
        QCOMPARE(clicks.count(), 4);  // Enter presses the focused button as Space does
        bye->setEnabled(false);
        QTest::mouseClick(bye, Qt::LeftButton);
        QTest::keyClick(bye, Qt::Key_Return);
        QCOMPARE(clicks.count(), 4);
        auto* ok = new CommandButton(&window, "Command7", "OK", {0, 700, 600, 400});
        QCOMPARE(ok->text(), QStringLiteral("OK"));  // a caption names the button itself
    }
};

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
