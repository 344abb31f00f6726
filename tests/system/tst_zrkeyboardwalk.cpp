// Tab and the arrow keys over the whole window against the emulator, with an
// amplifier of the catalogue and with one outside it (whose face draws no
// control): every widget the keyboard reaches is drawn and shows that it has the
// focus, and Down and Up on a value control write that control's value alone.
// ctest-labels: gui
// ctest-timeout: 300
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrmainwindow.h"
#include "zrtestenv.h"
#include "zrwindowondevice.h"
#include "stamppedaldata.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {
// More stops than the window has: a walk that never comes back round fails.
constexpr int kMaxStops = 400;

// The device's chain with its amplifier made a model the catalogue does not know.
Json::Value withUnknownAmplifier(Json::Value preset)
{
    Json::Value& chain = preset["fxc"];
    for (const std::string& position : chain.getMemberNames()) {
        Json::Value& block = chain[position];
        Json::Value& name = block.isMember("fx") ? block["fx"]["name"] : block["name"];
        if (name.asString().rfind("amp.", 0) == 0)
            name = "amp.NOT IN THE CATALOGUE";
    }
    return preset;
}

bool holdsAmplifier(const Json::Value& preset)
{
    const Json::Value& chain = preset["fxc"];
    for (const std::string& position : chain.getMemberNames()) {
        const Json::Value& block = chain[position];
        const Json::Value& name = block.isMember("fx") ? block["fx"]["name"] : block["name"];
        if (name.isString() && name.asString().rfind("amp.", 0) == 0)
            return true;
    }
    return false;
}

// The parameter address a value control is bound to; empty for one bound otherwise.
QString boundAddress(const QWidget* widget)
{
    if (const auto* knob = qobject_cast<const ZRFilmStripKnob*>(widget))
        return knob->m_pParamData ? knob->m_pParamData->fullAddress : QString();
    if (const auto* slider = qobject_cast<const ZRSpecialSlider*>(widget))
        return slider->m_pParamData ? slider->m_pParamData->fullAddress : QString();
    return QString();
}

QString describe(const QWidget* widget)
{
    QString text = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                    widget->objectName());
    const QString address = boundAddress(widget);
    if (!address.isEmpty())
        text += QStringLiteral(" (%1)").arg(address);
    return text;
}
} // namespace

class tst_ZRKeyboardWalk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    ZRCommunicationManager* m = nullptr;
    QString m_shots;

    ZR240Emulator& emu() { return m_device.emu(); }

    // The host's writes from message `from` on: [verb, path] of every message that is not a read.
    QVector<QPair<QString, QString>> writesSince(int from)
    {
        QVector<QPair<QString, QString>> out;
        for (const ZR240HostMessage& message : emu().hostMessages()) {
            static const QStringList reads { "mc", "rc", "rp", "gp", "gc" };
            if (message.index >= from && !reads.contains(message.verb()))
                out.append({ message.verb(), message.path() });
        }
        return out;
    }

    // Down then Up on the focused value control: whatever goes out names that
    // control's own parameter (one parameter, whichever the control is bound to).
    void pressArrows(QWidget* control, const QString& name, QStringList& problems)
    {
        QWindow* window = m_window->windowHandle();
        const int from = emu().hostMessageCount();
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Up);
        QVERIFY(m_device.settle());
        const QString own = boundAddress(control);
        QSet<QString> paths;
        for (const auto& write : writesSince(from)) {
            paths.insert(write.second);
            if (!own.isEmpty() && write.second != own)
                problems << QStringLiteral("%1 wrote %2 %3").arg(name, write.first, write.second);
        }
        if (paths.size() > 1)
            problems << QStringLiteral("%1 wrote %2").arg(name, QStringList(paths.values()).join(QLatin1String(", ")));
    }

    // The part of the window a widget covers, as the window draws it now.
    QImage picture(QWidget* widget)
    {
        const QRect box(widget->mapTo(m_window, QPoint(0, 0)), widget->size());
        return m_window->grab(box).toImage();
    }

private slots:
    void initTestCase()
    {
        ZRTest::openWindowOnDevice(m_device, m_settings.path(), m_window);
        if (QTest::currentTestFailed())
            return;
        m = ZRCommunicationManager::getInstance();
        m_shots = QDir::temp().filePath(QStringLiteral("zr-keyboard-walk"));
        QDir().mkpath(m_shots);
    }

    void cleanupTestCase() { ZRTest::closeWindowOnDevice(m_device, m_window); }

    void tabAndArrowsOverTheWindow_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::newRow("amplifier of the catalogue") << true;
        QTest::newRow("amplifier outside the catalogue") << false;
    }

    void tabAndArrowsOverTheWindow()
    {
        QFETCH(bool, catalogue);
        const Json::Value preset = emu().currentPreset();
        QVERIFY(holdsAmplifier(preset));
        QVERIFY(m_device.loadPreset(catalogue ? preset : withUnknownAmplifier(preset), -1, 400));
        QTRY_VERIFY_WITH_TIMEOUT(AmpCabinetLayout::getInstance()->m_pAmpWidget->m_pPedalData
                && !AmpCabinetLayout::getInstance()->m_pAmpWidget->m_pPedalData->params.isEmpty(),
            5000);

        QWindow* window = m_window->windowHandle();
        QVERIFY(window);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->setFocus(Qt::OtherFocusReason);
        QStringList problems;
        QSet<QWidget*> seen;
        QPointer<QWidget> previous;
        QString previousName;
        QImage previousFocused;
        int stops = 0;
        bool knobShot = false;
        for (; stops < kMaxStops; ++stops) {
            QTest::keyClick(window, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // The stop before, without the focus now, must look otherwise than with it.
            if (previous && previous != focused && !previousFocused.isNull() && picture(previous) == previousFocused)
                problems << previousName + QStringLiteral(": looks the same with the focus and without");
            if (!focused || focused == m_window || seen.contains(focused))
                break;
            seen.insert(focused);
            const QString name = describe(focused);
            previousFocused = QImage();
            if (!focused->isVisible() || focused->size().isEmpty() || focused->visibleRegion().isEmpty()) {
                problems << name + QStringLiteral(": takes the focus but is not drawn");
            } else if (focused->window() == m_window) {
                previousFocused = picture(focused);
                // What the user sees when a knob has the focus, for a look by eye.
                if (!knobShot && qobject_cast<ZRFilmStripKnob*>(focused))
                    knobShot = m_window->grab().save(QDir(m_shots).filePath(
                        QStringLiteral("%1-knob-focused.png").arg(catalogue ? "catalogue" : "unknown")));
            }
            previous = focused;
            previousName = name;
            if (qobject_cast<QAbstractSlider*>(focused))
                pressArrows(focused, name, problems);
        }
        QVERIFY2(stops < kMaxStops, "Tab never came back round");
        QVERIFY2(stops > 3, qPrintable(QString::number(stops)));
        for (const QString& problem : qAsConst(problems))
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(),
            qPrintable(QStringLiteral("%1 problems, the first: %2").arg(problems.size()).arg(problems.value(0))));
    }
};

QTEST_MAIN(tst_ZRKeyboardWalk)
#include "tst_zrkeyboardwalk.moc"
