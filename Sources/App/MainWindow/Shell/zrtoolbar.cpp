#include "zrtoolbar.h"

#include "Store/zrdatabasemanager.h"
#include "zrlog.h"

#include <QLabel>

ZRToolbar::ZRToolbar(const QString& title, QWidget* parent)
    : QToolBar(title, parent)
{
    initialize();
}

ZRToolbar::~ZRToolbar() = default;

void ZRToolbar::initialize()
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pStatusLabel = new QLabel(this);
    m_pStatusLabel->setStyleSheet(QStringLiteral("QLabel{font: bold;}"));
    m_pStatusLabel->setText(QStringLiteral("Disconnected"));
    addWidget(m_pStatusLabel);
    connect(ZRDatabaseManager::GetInstance(), &ZRDatabaseManager::updateSyncId, this,
            &ZRToolbar::onUpdateSyncIDInDevice, Qt::UniqueConnection);
}

void ZRToolbar::onDeviceDetected()
{
    m_pStatusLabel->setText(QStringLiteral("Connected"));
}

void ZRToolbar::onDeviceRemoved()
{
    m_pStatusLabel->setText(QStringLiteral("Disconnected"));
}

void ZRToolbar::onTabSelectionChanged(int tabType)
{
    Q_UNUSED(tabType);
}

void ZRToolbar::onUpdateSyncIDInDevice()
{
}
