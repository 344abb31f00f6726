#pragma once
// The "LFO Link" page: which parameter of the current chain the LFO
// ("preset/ctrls/lfo1") moves, between which Min and Max, how fast and with which
// wave shape.
#include "zrcontrollerlinkpage.h"

class ZRCommunicationManager;

class ZRLFOWidget : public ZRControllerLinkPage
{
    Q_OBJECT

public:
    explicit ZRLFOWidget(QWidget* parent = nullptr);
    ~ZRLFOWidget() override;

    void initialize();
    // Joins the page to the manager's news of the LFO; the shell's wiring calls it.
    void wire(ZRCommunicationManager& manager);
    void updateSpeedLabel(int value);
    void updateWaveformLabel(int value);

    QLabel* m_pSpeedValueLabel = nullptr;
    QLabel* m_pWaveformValueLabel = nullptr;
    ZRFilmStripKnob* m_pSpeedKnob = nullptr;
    ZRFilmStripKnob* m_pWaveformKnob = nullptr;

public slots:
    void onUpdateLFOInfo(QString link, int min, int max, int speed, int waveform);
    void onUpdateLFOProperty(QString link, int min, int max, int speed, int waveform);
    void onLFOLinkChangedOnDevice(QString link, int category);
    void onLFOMinChangedOnDevice(QString text, int value);
    void onLFOMaxChangedOnDevice(QString text, int value);
    void onLFOSpeedChangedOnDevice(QString text, int value);
    void onLFOWaveformChangedOnDevice(QString text, int value);
    void onSpeedValueChanged(int value);
    void onWaveformValueChanged(int value);

protected:
    QList<ZRControllerPage::KnobColumn> linkedColumns() const override;
    QString linkPath() const override;
    void sendLink(const QSharedPointer<stAmpPedalData>& block, const QString& tail, quint64 generation) override;
    void sendMin(int value, quint64 generation) override;
    void sendMax(int value, quint64 generation) override;
    void showValuesInModel() override;

private:
    void applySpeedAndWaveform(int speed, int waveform);
};
