#include "zrsplashscreen.h"

#include "zrdesktop.h"
#include "zrlog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

ZRSplashScreen::ZRSplashScreen(const QPixmap& pixmap, QString text, bool isSplash)
    : QSplashScreen(pixmap)
    , m_bIsSplash(isSplash)
{
    setAttribute(Qt::WA_DeleteOnClose);
    installEventFilter(this);

    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(158, 250, 0, 15);
    m_pLayout->setAlignment(Qt::AlignLeft);
    m_pLabel = new QLabel;
    m_pLabel->setTextFormat(Qt::RichText);
    m_pLabel->setText(text);
    m_pLayout->addWidget(m_pLabel);
    connect(m_pLabel, &QLabel::linkActivated, this, &ZRSplashScreen::onLinkActivated);
}

ZRSplashScreen::~ZRSplashScreen() = default;

void ZRSplashScreen::onLinkActivated(QString url)
{
    // The About text is a resource, but its links go through the same restricted
    // opener as every other link: only web and mail addresses leave the program.
    ZRDesktop::openUrl(QUrl::fromUserInput(url));
}

bool ZRSplashScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return QSplashScreen::eventFilter(watched, event);
    if (m_bIsSplash)
        return true; // a click does not hide the splash
    const QPointF local = static_cast<QMouseEvent*>(event)->localPos();
    // Halves round upwards; the frame's border pixels count as inside.
    const QPoint at(static_cast<int>(std::floor(local.x() + 0.5)), static_cast<int>(std::floor(local.y() + 0.5)));
    if (m_pLabel->frameGeometry().contains(at))
        return true; // presses on the text (and its links) stay with the label
    return QSplashScreen::eventFilter(watched, event);
}
