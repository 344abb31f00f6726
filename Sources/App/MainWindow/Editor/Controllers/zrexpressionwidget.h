#pragma once
// The "Expression Link" page: which parameter of the current chain the expression
// pedal ("preset/ctrls/treadle") moves, and between which Min and Max.
#include "zrcontrollerlinkpage.h"

class ZRCommunicationManager;

class ZRExpressionWidget : public ZRControllerLinkPage
{
    Q_OBJECT

public:
    explicit ZRExpressionWidget(QWidget* parent = nullptr);
    ~ZRExpressionWidget() override;

    void initialize();
    // Joins the page to the manager's news of the expression pedal; the shell's wiring calls it.
    void wire(ZRCommunicationManager& manager);

public slots:
    void onUpdateTreadleInfo(QString link, int min, int max);
    void onUpdateTreadleMinMax(QString link, int min, int max);
    void onTreadleLinkChangedOnDevice(QString link, int category);
    void onTreadleMinChangedOnDevice(QString text, int value);
    void onTreadleMaxChangedOnDevice(QString text, int value);

protected:
    QString linkPath() const override;
    void sendLink(const QSharedPointer<stAmpPedalData>& block, const QString& tail, quint64 generation) override;
    void sendMin(int value, quint64 generation) override;
    void sendMax(int value, quint64 generation) override;
    void showValuesInModel() override;
};
