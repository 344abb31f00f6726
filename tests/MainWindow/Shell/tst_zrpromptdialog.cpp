// The prompt dialog: its buttons between the spacers and the answer it reports.
#include "zrpromptdialog.h"
#include "zrtestenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Drives a ZRPromptDialog with show() instead of exec(), so each check follows directly on the
// click or close before it. The test supplies its own buttons and connects them to the dialog's
// slot, which has to record the sender and hide the dialog. A second showing, ended without a
// button, must leave the record null.
class tst_ZRPromptDialog : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

private slots:
    void promptReportsTheButtonPressed()
    {
        ZRPromptDialog prompt;
        prompt.m_pTextLabel->setText(QStringLiteral("Store the preset?"));
        prompt.setIcon(QMessageBox::Question);
        QVERIFY(!prompt.m_pIconLabel->pixmap(Qt::ReturnByValue).isNull());
        auto* yes = new QPushButton(QStringLiteral("Yes"), &prompt);
        auto* no = new QPushButton(QStringLiteral("No"), &prompt);
        // Each insert at index 1 pushes the earlier button to the right, so No first and Yes
        // second gives spacer, Yes, No, spacer at indices 0 to 3.
        for (QPushButton* b : {no, yes}) {
            b->setFixedWidth(80);
            prompt.m_pButtonLayout->insertWidget(1, b);
            connect(b, &QPushButton::clicked, &prompt, &ZRPromptDialog::onPushButtonClicked);
        }
        // The buttons stand between the two spacers.
        QCOMPARE(prompt.m_pButtonLayout->itemAt(0)->spacerItem(), prompt.m_pLeftSpacer);
        QCOMPARE(prompt.m_pButtonLayout->itemAt(1)->widget(), yes);
        QCOMPARE(prompt.m_pButtonLayout->itemAt(3)->spacerItem(), prompt.m_pRightSpacer);

        prompt.show();
        QTest::mouseClick(no, Qt::LeftButton);
        QCOMPARE(prompt.m_pClickedButton, no);
        QVERIFY(!prompt.isVisible());

        // Closed by its title-bar button: no answer.
        prompt.m_pClickedButton = nullptr;
        prompt.show();
        prompt.close();
        QVERIFY(!prompt.m_pClickedButton);
    }
};

QTEST_MAIN(tst_ZRPromptDialog)
#include "tst_zrpromptdialog.moc"
