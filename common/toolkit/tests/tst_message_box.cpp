/*
 * Tests showMessage in both of its modes. While a ScopedMessageAnswerer lives, requests are
 * recorded and answered without a box; with none alive, a real modal box opens and a queued timer
 * presses its button.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "toolkit/MessageBox.h"

using namespace toolkit;

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void answererRecordsAndAnswers()
    {
        ScopedMessageAnswerer answerer;
        QCOMPARE(showMessage(nullptr, MessageKind::Exclamation, "管電圧が制限範囲を逸脱しています"), MessageAnswer::Ok);
        // With no function given, the answerer says Ok to an Exclamation and Yes to a YesNo
        // question.
        QCOMPARE(showMessage(nullptr, MessageKind::YesNo, "削除しますか", "Tolvan"), MessageAnswer::Yes);
        QCOMPARE(answerer.requests().size(), size_t(2));
        QCOMPARE(answerer.requests()[0].kind, MessageKind::Exclamation);
        QCOMPARE(answerer.requests()[0].text, QStringLiteral("管電圧が制限範囲を逸脱しています"));
        QCOMPARE(answerer.requests()[1].caption, QStringLiteral("Tolvan"));
    }

    void answererCanSayNo()
    {
        // A function passed in decides the answer instead of the default.
        ScopedMessageAnswerer answerer([](const MessageRequest&) { return MessageAnswer::No; });
        QCOMPARE(showMessage(nullptr, MessageKind::YesNo, "?"), MessageAnswer::No);
    }

    // A real box is modal; pressing its button returns the answer.
    void realBoxReturnsThePressedButton()
    {
        auto press = [](QMessageBox::StandardButton which) {
            // showMessage does not return until the box is answered, so the click must be queued
            // before the call; the zero timer fires inside the box's own event loop, when it is
            // the active modal widget.
            QTimer::singleShot(0, [which] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box && box->button(which))
                    box->button(which)->click();
            });
        };
        press(QMessageBox::No);
        QCOMPARE(showMessage(nullptr, MessageKind::YesNo, "?"), MessageAnswer::No);
        press(QMessageBox::Yes);
        QCOMPARE(showMessage(nullptr, MessageKind::YesNo, "?"), MessageAnswer::Yes);
        press(QMessageBox::Ok);
        QCOMPARE(showMessage(nullptr, MessageKind::Exclamation, "!"), MessageAnswer::Ok);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
