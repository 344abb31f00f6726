#pragma once
// The start-up splash and, in its other mode, the About window: the splash
// picture with one rich-text label whose links open in the desktop's browser.
#include <QSplashScreen>

class QLabel;
class QVBoxLayout;

class ZRSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    // `isSplash` true: the start-up splash, which a click does not close.
    // False: the About window, which a click outside its text hides.
    ZRSplashScreen(const QPixmap& pixmap, QString text, bool isSplash);
    ~ZRSplashScreen() override;

    QLabel* label() const { return m_pLabel; }
    bool isSplash() const { return m_bIsSplash; }

public slots:
    void onLinkActivated(QString url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* m_pLayout = nullptr;
    QLabel* m_pLabel = nullptr;
    bool m_bIsSplash = true;
};
