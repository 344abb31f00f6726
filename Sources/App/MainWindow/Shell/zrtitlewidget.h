#pragma once
// The title bar: the 40-pixel strip under the toolbar that shows the current
// preset as "<number>. <name>", with a star while it has unsaved edits, and
// carries the Quick Store, Store New, Import and Save to File buttons.
//
// It keeps no preset data of its own: the text and the buttons' states are
// what the device's detection and removal and the communication manager's
// signals last said. Everything runs on the GUI thread.
#include "zrelidedlabel.h"

#include <QDockWidget>
#include <QString>

class QPushButton;
class QSlider;
struct stPresetData;

class ZRTitleWidget : public QDockWidget
{
    Q_OBJECT

public:
    // The one title bar, created on the first call; later calls ignore the arguments.
    static ZRTitleWidget* getInstance(QString title = QString(), QWidget* parent = nullptr,
                                      Qt::WindowFlags flags = Qt::WindowFlags());
    static ZRTitleWidget* m_pInstance;
    ~ZRTitleWidget() override;

    // Empties the title (one blank) and disables Quick Store.
    void clearUI();

    // The title forms derived from the text shown.
    // Edited: the number part (the shown text up to its first "."), ". ", the name and "*".
    static QString editedTitle(const QString& shown, const QString& name);
    // Clean: the shown text without the star that the edited form appended.
    static QString cleanTitle(const QString& shown);
    // The file Save to File writes for the path the save dialog returned and the
    // filter it reports as chosen: the filter's extension is appended unless the
    // path already ends in it (ignoring case). Empty when the path names no file.
    static QString presetFileName(const QString& chosenPath, const QString& selectedFilter);

    QSlider* m_pLevelSlider = nullptr; // never created: the title bar shows no level
    ZRElidedLabel* m_pTitleLabel = nullptr; // text() is the whole title, drawn cut short when long
    QPushButton* m_pQuickStoreButton = nullptr;
    QPushButton* m_pStoreNewButton = nullptr;
    QPushButton* m_pImportButton = nullptr;
    QPushButton* m_pSaveToFileButton = nullptr;
    // Where the open and save dialogs start: the "User Presets" folder, then the
    // folder of the last file written by Save to File. For this run only.
    QString m_strPresetFileDir;

signals:
    // After Quick Store (false: the name the library row shows becomes its stored
    // name) and after a confirmed Store New (true: the row shows its stored name
    // again). The library panel connects its revertBackToOldPresetName here.
    void revertBackToOldPresetName(bool revert);

public slots:
    void onDeviceDetected();
    void onDeviceRemoved();
    void onRefreshUI(QString strPresetName, int iPresetLevel, bool bUserPreset);
    void onPresetDirty(bool dirty, QString name);
    void onUserPresetSelected(bool isUser);
    void onPresetNameEdited(QString name);
    void onStorePresetClicked();
    void onSaveNewClicked();
    void onImportClicked();
    void onSaveToFileClicked();
    // While a backup or a restore runs, Quick Store, Store New and Import stay off:
    // they would write presets the transfer is reading or rewriting. At its end each
    // is as the events meanwhile left it.
    void onTransferRunning(bool running);
    // Writes the record's data, name and level into its cached row; the caller keeps the record.
    void onUpdateDbAfterSaveNew(stPresetData* pPresetData);
    void showValue(int value);

private:
    ZRTitleWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags);
    void initialize();
    // Sets what the events ask of a button that writes presets; it is on only while no transfer runs.
    void allow(QPushButton* button, bool on);
    bool m_bTransferRunning = false;
};
