/*
 * Builds the controller strip from two tab widgets side by side, one with the footswitches and one
 * with the expression, LFO and wah pages, and passes panel-wide requests on to them. The panel is
 * a single shared instance, reached through a static pointer that is set after construction and
 * reset by the destructor. The pages get their news directly from the manager after wire(),
 * whereas the footswitches are brought up to date here from each model snapshot.
 */
#include "zrstompboxandexpressionwidget.h"

#include "stamppedaldata.h"
#include "footswitchlayout.h"
#include "zrexpressionwidget.h"
#include "zrlfowidget.h"
#include "zrwahsettingswidget.h"
#include "zrdevicedata.h"

#include <QHBoxLayout>
#include <QTabWidget>

ZRStompBoxAndExpressionWidget* ZRStompBoxAndExpressionWidget::m_pInstance = nullptr;

namespace {
// Both tab widgets carry this object name, so a search by name alone matches two of them.
const char kTabWidgetName[] = "ZRTabWidgetStompbox";
constexpr int kMargin = 5;
constexpr int kSpacing = 10;
} // namespace

ZRStompBoxAndExpressionWidget* ZRStompBoxAndExpressionWidget::getInstance(QWidget* parent)
{
    // Recorded only once built: nothing reaches a half-built panel.
    if (!m_pInstance) {
        auto* panel = new ZRStompBoxAndExpressionWidget(parent);
        m_pInstance = panel;
    }
    return m_pInstance;
}

ZRStompBoxAndExpressionWidget::ZRStompBoxAndExpressionWidget(QWidget* parent)
    : QWidget(parent)
{
    initializeUIComponents();
}

ZRStompBoxAndExpressionWidget::~ZRStompBoxAndExpressionWidget()
{
    // The main window owns the panel; once it is gone no one may reach it.
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void ZRStompBoxAndExpressionWidget::initializeUIComponents()
{
    m_pFootSwitchLayout = FootSwitchLayout::getInstance(static_cast<FootSwitchLayout::FSType>(1), nullptr);
    m_pFootSwitchLayout->setObjectName(QStringLiteral("ZRFootSwitchLayout"));
    auto* stompBoxTabs = new QTabWidget(this);
    stompBoxTabs->setObjectName(QLatin1String(kTabWidgetName));
    // addTab() makes the page a child of the tab widget, which is why the footswitch layout and
    // the pages below can be created with a null parent.
    stompBoxTabs->addTab(m_pFootSwitchLayout, QStringLiteral("Stompbox Mode"));

    m_pExpressionWidget = new ZRExpressionWidget(nullptr);
    m_pExpressionWidget->setObjectName(QStringLiteral("ZRExpressionWidget"));
    m_pLFOWidget = new ZRLFOWidget(nullptr);
    m_pLFOWidget->setObjectName(QStringLiteral("ZRLFOWidget"));
    m_pWahSettingsWidget = new ZRWahSettingsWidget(nullptr);
    m_pWahSettingsWidget->setObjectName(QStringLiteral("ZRWahSettingsLayout"));

    auto* controllerTabs = new QTabWidget(this);
    controllerTabs->setObjectName(QLatin1String(kTabWidgetName));
    controllerTabs->addTab(m_pExpressionWidget, QStringLiteral("Expression Link"));
    controllerTabs->addTab(m_pLFOWidget, QStringLiteral("LFO Link"));
    controllerTabs->addTab(m_pWahSettingsWidget, QStringLiteral("Wah Settings"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kSpacing);
    row->addWidget(stompBoxTabs, 0);
    row->addWidget(controllerTabs, 0);
}

void ZRStompBoxAndExpressionWidget::wire(ZRCommunicationManager& manager)
{
    // The pages are used without a null check: the constructor has already built them through
    // initializeUIComponents().
    m_pExpressionWidget->wire(manager);
    m_pLFOWidget->wire(manager);
    m_pWahSettingsWidget->wire(manager);
}

void ZRStompBoxAndExpressionWidget::clearUI()
{
    if (m_pExpressionWidget)
        m_pExpressionWidget->clearUI();
    if (m_pLFOWidget)
        m_pLFOWidget->clearUI();
    // Cleared views show no preset: no wah controls either, whatever the model still holds.
    if (m_pWahSettingsWidget)
        m_pWahSettingsWidget->clearUI();
}

void ZRStompBoxAndExpressionWidget::setNoLinkToExpressionAndLfo(int effectType)
{
    // Each link page decides for itself, so one may drop its link while the other keeps its own.
    if (m_pExpressionWidget)
        m_pExpressionWidget->setNoLink(effectType);
    if (m_pLFOWidget)
        m_pLFOWidget->setNoLink(effectType);
}

void ZRStompBoxAndExpressionWidget::onRefreshUI(ZRDeviceData* snapshot, int)
{
    // Without a snapshot the footswitches keep their present assignments.
    if (!snapshot || !m_pFootSwitchLayout)
        return;
    // Each footswitch ends up showing the last block in chain order that carries its bit.
    for (const ZRComponent* component : qAsConst(snapshot->components))
        if (component && component->data)
            m_pFootSwitchLayout->updateFootSwitchAssignments(component->data);
    // Unlinked, or linked to a place that holds no block (the device keeps such links): no block.
    const auto namesNoBlock = [snapshot](int slot) {
        // Both ends are checked before at(), which must not be given an index outside the list:
        // with 8 components, slots 0 to 7 are looked up, while -1 and 8 count as no block.
        const ZRComponent* linked = slot >= 0 && slot < snapshot->components.size() ? snapshot->components.at(slot)
                                                                                    : nullptr;
        return !linked || !linked->data;
    };
    // The clears must follow the loop above. If a block still carries the CTRL A bit but ctrlASlot
    // is -1, the loop assigns the switch and this line empties it again, so the slot has the last
    // word.
    if (namesNoBlock(snapshot->ctrlASlot))
        m_pFootSwitchLayout->clearFootSwitchAssignment(stAmpPedalData::ASSIGN_CTRL_A);
    if (namesNoBlock(snapshot->ctrlBSlot))
        m_pFootSwitchLayout->clearFootSwitchAssignment(stAmpPedalData::ASSIGN_CTRL_B);
    if (namesNoBlock(snapshot->ctrlCSlot))
        m_pFootSwitchLayout->clearFootSwitchAssignment(stAmpPedalData::ASSIGN_CTRL_C);
}
