#pragma once
// The Preferences dialog: the interface language, the firmware and
// application update policies with their Check Now buttons, and the device's
// USB record level and playback mix, which are sent to the device live.
// A Control-click on the firmware Check Now writes an image file instead.
#include <QDialog>
#include <QMap>
#include <QPushButton>
#include <QString>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSlider;
class ZRCommunicationManager;

// The Check Now button: a click with exactly the Control modifier emits
// firmwareUpdateFromFile() instead of pressing the button.
class ZRButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZRButton(QWidget* parent = nullptr);

signals:
    void firmwareUpdateFromFile();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class ZRSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    ZRSettingsDialog(bool askDeviceForUsb, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ZRSettingsDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void initializeUiComponents(bool askDeviceForUsb);
    void extractSettings();

    // The texts the mix slider shows for position p: (USB share, ZR share, tooltip).
    struct MixTexts
    {
        int usbShare;
        int zrShare;
        QString toolTip;
    };
    static MixTexts mixTexts(int position);

public slots:
    void updateDialog();
    void checkForFirmwareUpdate();
    void checkForApplicationUpdate();
    void changeLanguage(int index);
    void setManualUpdate();
    void setStartupUpdate();
    void setMonthlyUpdate();
    void setAppManualUpdate();
    void setAppStartupUpdate();
    void setAppMonthlyUpdate();
    void resetToDefaults();
    void onReject();
    void onAccept();
    void onUSBRecordValueChanged(int value);
    void onUSBMixValueChanged(int value);
    void onCurrentFirmwareVersion(QString version);
    void onUpdateUsbInfo(int usbMix, int usbRecord);
    void onUpdateUsbRecord(int value);
    void onUpdateUsbPlayBack(int value);
    void onFirmwareUpdateFromFile();

public:
    void done(int result) override;

    bool m_bIsModified = false;
    int m_iLanguage = 0;
    bool m_bManualUpdate = false;
    bool m_bMonthlyUpdate = false;
    bool m_bAppManualUpdate = false;
    bool m_bAppMonthlyUpdate = false;
    QRadioButton* m_pFwNeverButton = nullptr;
    QRadioButton* m_pFwOnStartupButton = nullptr;
    QRadioButton* m_pFwMonthlyButton = nullptr;
    QRadioButton* m_pAppNeverButton = nullptr;
    QRadioButton* m_pAppOnStartupButton = nullptr;
    QRadioButton* m_pAppMonthlyButton = nullptr;
    QComboBox* m_pLanguageCombo = nullptr;
    QSlider* m_pRecordSlider = nullptr;
    QSlider* m_pMixSlider = nullptr;
    QLabel* m_pRecordLabel = nullptr;
    QLabel* m_pZrShareLabel = nullptr;
    QLabel* m_pUsbShareLabel = nullptr;
    QString m_strFirmwareVersion;
    QMap<int, QString> m_mapRecordLevelText;
    ZRButton* m_pFwCheckNowButton = nullptr;
    ZRButton* m_pAppCheckNowButton = nullptr;
    QPushButton* m_pResetButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    int m_iUsbShare = 100;
    int m_iZrShare = 100;
    int m_iUsbRecordLevel = 12;
    int m_iUsbPlaybackMix = 50;
    int m_iDeviceRecordLevel = 12;
    int m_iDevicePlaybackMix = 50;
    // The device has reported its USB values since the dialog opened.
    bool m_bDeviceUsbKnown = false;
    QString m_strMixToolTip;
    QString m_strBackupFolder;

private:
    enum class UpdatePolicy { Never, OnStartup, Monthly };
    // One update policy's two flags (firmware or application) for the button pressed.
    void choosePolicy(bool& manual, bool& monthly, UpdatePolicy policy);

    // The sections of the dialog, top to bottom; the update policy groups come from one builder.
    QGroupBox* buildInterfaceGroup();
    QGroupBox* buildUsbGroup();
    QHBoxLayout* buildButtonRow();
    void connectControls(ZRCommunicationManager* manager);

    void applyMixTexts(int value);
    void applyRecordTexts(int labelValue);
    // Cancel answered No and Escape: the device gets back what it reported.
    void restoreDeviceUsb();
    // A connection chain stopped for this dialog (device in update mode) goes on, once.
    void resumeConnectionChain();
    // The road of a firmware image file chosen by the user, after the warning.
    void firmwareFromFileUpdateRoad();
    void firmwareFromFileBackupRoad();

    bool m_bChainHandled = false;
};
