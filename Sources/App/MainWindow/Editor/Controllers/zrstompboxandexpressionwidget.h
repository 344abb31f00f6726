#pragma once
// The strip at the bottom of the main window that holds the current preset's
// controllers: the footswitch panel on its "Stompbox Mode" tab, and the expression
// pedal, LFO and wah pages. It keeps the footswitches in step with every rebuilt
// preset model; the pages hear the communication manager through wire().
#include <QWidget>

class FootSwitchLayout;
class ZRCommunicationManager;
class ZRDeviceData;
class ZRExpressionWidget;
class ZRLFOWidget;
class ZRWahSettingsWidget;

class ZRStompBoxAndExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    // The one panel: the first call creates and builds it with `parent`; later calls
    // return it and ignore their argument.
    static ZRStompBoxAndExpressionWidget* getInstance(QWidget* parent = nullptr);
    ~ZRStompBoxAndExpressionWidget() override;

    void initializeUIComponents();
    // Joins the expression, LFO and wah pages to `manager`, in that order; the
    // shell's wiring calls it once the panel exists.
    void wire(ZRCommunicationManager& manager);
    // The expression and LFO pages unlinked, the wah page without a wah; the
    // footswitches are left as they are. Sends nothing.
    void clearUI();
    // The model of the chain block of this category was replaced: each link page
    // keeps or drops its link to it.
    void setNoLinkToExpressionAndLfo(int effectType);

    FootSwitchLayout* m_pFootSwitchLayout = nullptr;
    ZRExpressionWidget* m_pExpressionWidget = nullptr;
    ZRLFOWidget* m_pLFOWidget = nullptr;
    ZRWahSettingsWidget* m_pWahSettingsWidget = nullptr;

    static ZRStompBoxAndExpressionWidget* m_pInstance;

public slots:
    void onRefreshUI(ZRDeviceData* snapshot, int presetLevel);

private:
    explicit ZRStompBoxAndExpressionWidget(QWidget* parent);
};
