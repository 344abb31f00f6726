#pragma once
// The amplifier and cabinet dock: shows the current preset's amplifier, its
// cabinet and the preset level, switches the amplifier between on and bypass,
// and carries out every change of the amplifier or cabinet model, chosen by the
// user or reported by the device. It keeps no data of its own: the amplifier
// face's record is the preset model's amplifier block.
#include <QDockWidget>
#include <QSharedPointer>
#include <QString>

class QPushButton;
class QSlider;
class ZRDeviceData;
class ampWidget;
class cabinetWidget;
struct stAmpPedalData;

class ZRGestureGeneration;

class AmpCabinetLayout : public QDockWidget
{
    Q_OBJECT

public:
    // The one dock, created on the first call; later calls ignore the arguments.
    static AmpCabinetLayout* getInstance(
        QString title = QString(), QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    static AmpCabinetLayout* m_pInstance;
    ~AmpCabinetLayout() override;

    void initialize();

    ampWidget* m_pAmpWidget = nullptr;
    cabinetWidget* m_pCabinetWidget = nullptr;
    QSlider* m_pVolumeSlider = nullptr;
    QPushButton* m_pAmpLed = nullptr;
    QPushButton* m_pOnBypassButton = nullptr;

signals:
    // Relays the manager's amplifier values to the face's knobs.
    void ampKnobValueChanged(int value, QString address);
    void ampOnBypassClicked(int value, QString address);
    void cabinetValueChanged(int cabinetId, QString address);

public slots:
    void onRefreshUI(ZRDeviceData* deviceData, int presetLevel);
    // A record from the device (fromDevice) belongs to this slot; one from a chooser or a drop is only read.
    void onAmpModelChanged(stAmpPedalData* record, bool fromDevice);
    // The amplifier chooser's pick: acts on the amplifier the chooser was opened for,
    // or on nothing when that one is not shown any more.
    void onAmpModelPicked(stAmpPedalData* record);
    void updateCabinetFromPopUp(stAmpPedalData* pCabinetData, bool bFromDevice);
    // Owns the record.
    void onCabinetModelChanged(stAmpPedalData* pCabinetData);
    void onAmpModelUpdatedOnDevice();
    void onAmpDeletedFromPopUp();
    void onAmpOnButtonClicked(bool checked);
    void onAmpOnButtonToggledFromDevice(bool on);
    void onFootSwitchClicked(int iType, int iValue);
    void showValue(int value);
    void onPresetLevelChangedFromDevice(int value);
    void clearUI();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AmpCabinetLayout(const QString& title, QWidget* parent, Qt::WindowFlags flags);
    // The amplifier the on/bypass button was pressed on: its click acts on that one or on nothing.
    QWeakPointer<stAmpPedalData> m_pressedAmp;
    // The amplifier the chooser was opened for, and the edit buffer then: a pick or a
    // Delete acts on that one or on nothing.
    QWeakPointer<stAmpPedalData> m_chooserAmp;
    quint64 m_iChooserGeneration = 0;
    bool chooserTargetShown() const;
    // Tells the choosers to close when the amplifier they were opened for has gone.
    void closeChooserOfGoneAmp();
    // Whether the panel shows a preset the program has read: from the start and from a
    // clearing until the next refresh it knows no amplifier, so the face and the tile
    // offer no chooser and a pick acts on nothing.
    bool m_bPresetShown = false;
    void setPresetShown(bool shown);
    ZRGestureGeneration* m_pGestures = nullptr;
    void setLed(bool on);
    // The LED off, On/Bypass off and disabled, the face and the tile on empty records
    // drawn with the styles given (the add pictures, or none).
    void showNoAmplifier(const char* ampStyle, const char* cabStyle);
    // The amplifier's default cabinet, set as its "CABINET" value and shown on the tile (nothing is sent).
    void applyDefaultCabinet(const QString& cabinetAddress);
    // The cabinet tile shows the amplifier's own cabinet.
    void showAmplifiersCabinet(const stAmpPedalData& amplifier);
};
