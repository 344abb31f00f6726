// The Save As loop behind Save to File and both backups: cancel, a new file,
// the replace question answered Yes, No or not at all, a name the caller
// refuses or cannot make a file of, and the folder the dialog opens in.
// ctest-labels: gui
#include "modaldriver.h"
#include "zrpromptdialog.h"
#include "zrsavefileprompt.h"
#include "zrtestenv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

class tst_ZRSaveFilePrompt : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

    QString dir() const { return m_home.path() + QStringLiteral("/presets"); }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(dir()));
        QFile old(dir() + QStringLiteral("/old.zr240p"));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }

    void answers_data()
    {
        // Steps: "file:<name>" chooses that name in the save dialog ("file:" cancels it);
        // "Yes", "No" and "Escape" answer the replace question.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("questions");
        QTest::newRow("cancel") << QStringList { "file:" } << QString() << 0;
        QTest::newRow("new file") << QStringList { "file:new.zr240p" } << "new.zr240p" << 0;
        QTest::newRow("extension added") << QStringList { "file:new" } << "new.zr240p" << 0;
        QTest::newRow("replace") << QStringList { "file:old", "Yes" } << "old.zr240p" << 1;
        QTest::newRow("no, another name")
            << QStringList { "file:old.zr240p", "No", "file:other.zr240p" } << "other.zr240p" << 1;
        QTest::newRow("no, then cancel") << QStringList { "file:old.zr240p", "No", "file:" } << QString() << 1;
        // Closing the question gives no permission to replace the file.
        QTest::newRow("closed question asks again")
            << QStringList { "file:old.zr240p", "Escape", "file:" } << QString() << 1;
        QTest::newRow("refused name asks again")
            << QStringList { "file:refused.zr240p", "file:new.zr240p" } << "new.zr240p" << 0;
        QTest::newRow("no file name asks again") << QStringList { "file:blank", "file:" } << QString() << 0;
    }

    void answers()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, result);
        QFETCH(int, questions);

        QStringList asked;
        QStringList openedIn;
        QStringList refused;
        ModalDriver driver;
        for (const QString& step : qAsConst(steps)) {
            if (step.startsWith(QLatin1String("file:"))) {
                const QString name = step.mid(5);
                openedIn.append(QString());
                driver.chooseFile(name.isEmpty() ? QString() : dir() + QLatin1Char('/') + name, &openedIn.last());
                continue;
            }
            driver.then([&asked](QWidget* w) {
                auto* prompt = qobject_cast<ZRPromptDialog*>(w);
                if (!prompt)
                    return false;
                asked.append(prompt->m_pTextLabel->text());
                return true;
            });
            if (step == QLatin1String("Escape")) {
                driver.then([](QWidget* w) {
                    if (!qobject_cast<ZRPromptDialog*>(w))
                        return false;
                    QTest::keyClick(w, Qt::Key_Escape);
                    return true;
                });
            } else {
                driver.press(step, "ZRPromptDialog");
            }
        }

        ZRSaveFilePrompt prompt;
        prompt.caption = QStringLiteral("Save As");
        prompt.filter = QStringLiteral("*.zr240p");
        prompt.selectedFilter = prompt.filter;
        prompt.fileName = [](const QString& chosen, const QString& filter) {
            if (QFileInfo(chosen).fileName() == QLatin1String("blank"))
                return QString();
            const QString extension = filter.mid(1);
            return chosen.endsWith(extension) ? chosen : chosen + extension;
        };
        prompt.refuse = [&refused](const QString& fileName) {
            if (!fileName.contains(QLatin1String("refused")))
                return false;
            refused.append(fileName);
            return true;
        };
        QString folder = m_home.path();
        const QString chosen = prompt.exec(nullptr, folder);

        QVERIFY(driver.finished());
        QCOMPARE(chosen, result.isEmpty() ? QString() : dir() + QLatin1Char('/') + result);
        QCOMPARE(asked.size(), questions);
        for (const QString& text : qAsConst(asked))
            QCOMPARE(text, QStringLiteral("old.zr240p already exists.\nDo you want to replace it?"));
        // The first dialog opens where the caller said; each later one, and the
        // caller's folder, follow the last path chosen.
        QCOMPARE(QDir(openedIn.first()), QDir(m_home.path()));
        for (int i = 1; i < openedIn.size(); ++i)
            QCOMPARE(QDir(openedIn.at(i)), QDir(dir()));
        QCOMPARE(QDir(folder), QDir(steps.size() > 1 || !result.isEmpty() ? dir() : m_home.path()));
        QCOMPARE(refused.size(), int(steps.contains(QStringLiteral("file:refused.zr240p"))));
        // The loop itself writes nothing.
        QCOMPARE(QDir(dir()).entryList(QDir::Files), QStringList { QStringLiteral("old.zr240p") });
    }
};

QTEST_MAIN(tst_ZRSaveFilePrompt)
#include "tst_zrsavefileprompt.moc"
