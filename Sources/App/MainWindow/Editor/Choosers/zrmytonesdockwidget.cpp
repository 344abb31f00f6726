/*
 * Keeps the single dock that chooser requests go through and connects its signals to the content
 * widget. Callers obtain the dock from getInstance and emit one of its display signals; the
 * matching slot of ZRWidgetForDock receives the same arguments. A small title bar widget with a
 * label is defined here as well.
 */
#include "zrmytonesdockwidget.h"

#include "zrwidgetfordock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

ZRMyTonesDockWidget* ZRMyTonesDockWidget::m_pInstance = nullptr;

ZRMyTonesDockWidget* ZRMyTonesDockWidget::getInstance(QString /*title*/, QWidget* parent, Qt::WindowFlags flags)
{
    // The pedal faces and the amplifier panel may reach the dock before the main
    // window places it; the title stays the library's either way.
    if (!m_pInstance)
        m_pInstance = new ZRMyTonesDockWidget(parent, flags);
    return m_pInstance;
}

ZRMyTonesDockWidget::ZRMyTonesDockWidget(QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(QStringLiteral("MyTones"), parent, flags)
{
    setContextMenuPolicy(Qt::PreventContextMenu);
    initializeComponents();
    // An empty widget as title bar replaces the standard one with its caption and buttons.
    setTitleBarWidget(new QWidget(this));
}

// Clearing the pointer lets a later getInstance build a new dock instead of returning a destroyed
// one.
ZRMyTonesDockWidget::~ZRMyTonesDockWidget()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void ZRMyTonesDockWidget::initializeComponents()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pContent = new ZRWidgetForDock(this);
    layout->addWidget(m_pContent);
    // Signal and slot are both overloaded, so qOverload has to name the argument list in each
    // connection.
    connect(this, qOverload<int, int, int>(&ZRMyTonesDockWidget::displayView), m_pContent,
        qOverload<int, int, int>(&ZRWidgetForDock::onDisplayView), Qt::UniqueConnection);
    connect(this, qOverload<PedalWidget*, int, int, int>(&ZRMyTonesDockWidget::displayView), m_pContent,
        qOverload<PedalWidget*, int, int, int>(&ZRWidgetForDock::onDisplayView), Qt::UniqueConnection);
    connect(this, &ZRMyTonesDockWidget::displayPedalFilterView, m_pContent, &ZRWidgetForDock::onDisplayFilterView,
        Qt::UniqueConnection);
    setWidget(content);
}

// The inner widget is in no layout of the outer one; resizeEvent is what keeps it filling the bar.
ZRDockWidgetTitlebar::ZRDockWidgetTitlebar(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    m_pInner = new QWidget(this);
    m_pInner->setObjectName(QStringLiteral("ZRDockWidgetTitleBar"));
    m_pLayout = new QHBoxLayout(m_pInner);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLabel = new QLabel(title, m_pInner);
    m_pLabel->setObjectName(QStringLiteral("ZRDockWidgetTitleLabel"));
    m_pLayout->addWidget(m_pLabel);
}

QSize ZRDockWidgetTitlebar::sizeHint() const
{
    return QSize(300, 12);
}

QSize ZRDockWidgetTitlebar::minimumSizeHint() const
{
    return QSize(300, 12);
}

void ZRDockWidgetTitlebar::resizeEvent(QResizeEvent* event)
{
    m_pInner->resize(event->size());
    QWidget::resizeEvent(event);
}
