#pragma once
// Answers the modal dialogs of a road as a user would: each step waits for the
// next modal widget it recognises and acts on it. Steps run in order.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

class ModalDriver : public QObject
{
public:
    // Returns true when it acted on the widget (the step is then done).
    using Step = std::function<bool(QWidget*)>;

    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::tick);
        m_timer.start(20);
    }

    ModalDriver& then(Step step)
    {
        m_steps.append(std::move(step));
        return *this;
    }
    bool finished() const { return m_steps.isEmpty(); }
    int pending() const { return m_steps.size(); }

    // Whether a progress dialog is up (the program's own one goes by its object name).
    static bool progressDialogOpen()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<QProgressDialog*>(w) || w->objectName() == QLatin1String("ProgressDialog")))
                return true;
        return false;
    }

    // Texts of every message box the driver answered, in order.
    QStringList texts;

    // A message box: records its text and clicks the button with that label.
    static Step box(const QString& button, QStringList* texts)
    {
        return [button, texts](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            const auto buttons = box->buttons();
            for (QAbstractButton* b : buttons) {
                if (b->text().remove(QLatin1Char('&')) == button) {
                    texts->append(box->text());
                    b->click();
                    return true;
                }
            }
            return false;
        };
    }
    ModalDriver& answer(const QString& button) { return then(box(button, &texts)); }

    // A dialog with a button box: clicks its standard button `which`.
    static Step clickStandard(QDialogButtonBox::StandardButton which)
    {
        return [which](QWidget* w) {
            auto* buttons = w->findChild<QDialogButtonBox*>();
            if (!buttons || !buttons->button(which))
                return false;
            // Queued: the click opens a nested modal box, which the driver must answer from its next tick.
            QMetaObject::invokeMethod(buttons->button(which), "click", Qt::QueuedConnection);
            return true;
        };
    }

    // A file dialog: choose `path`, or cancel when it is empty. `directory`
    // receives the folder it opened in.
    ModalDriver& chooseFile(const QString& path, QString* directory = nullptr)
    {
        return then([path, directory](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return false;
            if (directory)
                *directory = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                typePath(dialog, path);
                static_cast<QDialog*>(dialog)->accept();
            }
            return true;
        });
    }

    // Puts `path` in an open file dialog, ready to accept: typed into the name
    // field, as the file list may still be loading.
    static void typePath(QFileDialog* dialog, const QString& path)
    {
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(file.fileName());
        else
            dialog->selectFile(path);
    }

    // Any modal widget with a visible push button of that label (prompt and progress dialogs).
    ModalDriver& press(const QString& label, const char* className = nullptr)
    {
        return then([label, className](QWidget* w) {
            if (className && !w->inherits(className))
                return false;
            const auto buttons = w->findChildren<QPushButton*>();
            for (QPushButton* b : buttons) {
                if (b->isVisible() && b->text() == label) {
                    b->click();
                    return true;
                }
            }
            return false;
        });
    }

    // The same, pressed and released through the window system at the button's centre.
    ModalDriver& click(const QString& label, const char* className = nullptr)
    {
        return then([label, className](QWidget* w) {
            if ((className && !w->inherits(className)) || !w->windowHandle())
                return false;
            const auto buttons = w->findChildren<QPushButton*>();
            for (QPushButton* b : buttons) {
                if (b->isVisible() && b->text() == label) {
                    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        b->mapTo(w, b->rect().center()));
                    return true;
                }
            }
            return false;
        });
    }

    // A message box: `look` sees it first, then `key` is pressed on it through the window system.
    ModalDriver& keyOnBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
        std::function<void(QMessageBox*)> look = nullptr)
    {
        return then([key, modifiers, look](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->windowHandle())
                return false;
            if (look)
                look(box);
            QTest::keyClick(box->windowHandle(), key, modifiers);
            return true;
        });
    }

private:
    void tick()
    {
        if (m_steps.isEmpty())
            return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (m_steps.first()(w)) {
            m_steps.removeFirst();
            m_iMisses = 0;
        } else if (++m_iMisses == 100) {
            qWarning("ModalDriver: a %s is waiting that the next step does not answer", w->metaObject()->className());
        }
    }

    QTimer m_timer;
    QList<Step> m_steps;
    int m_iMisses = 0;
};
