#pragma once
// The preset button view: the presets of one content type of the preset store as
// a grid of flat, checkable buttons (ZRMyTonesContentWidget) with the details form
// beside it (ZRMyTonesContent). The user selects buttons, the view reports the
// chosen preset so that the device moves to it, a context menu offers to save, and
// the selection can be dragged (ZRPresetButton, CMimeData).
#include "zrtableview.h"

#include <QList>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QAction;
class QDrag;
class QMenu;
class ZRMyTonesContentDetails;
class ZRMyTonesContentWidget;
class ZRSqlTableModel;

class ZRPresetButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int m_iPresetNumber READ presetNumber WRITE setPresetNumber)
    Q_PROPERTY(QString m_strPresetName READ presetName WRITE setPresetName)

public:
    explicit ZRPresetButton(QWidget* parent);
    ~ZRPresetButton() override;

    int presetNumber() const { return m_iPresetNumber; }
    void setPresetNumber(int number) { m_iPresetNumber = number; }
    QString presetName() const { return m_strPresetName; }
    void setPresetName(const QString& name) { m_strPresetName = name; }
    int maxNameLength() const { return m_iMaxNameLength; }
    void setMaxNameLength(int value) { m_iMaxNameLength = value; }
    int maxParamLength() const { return m_iMaxParamLength; }
    void setMaxParamLength(int value) { m_iMaxParamLength = value; }
    int hardwareProductCode() const { return m_iHardwareProductCode; }
    void setHardwareProductCode(int value) { m_iHardwareProductCode = value; }
    int hardwarePatchVersion() const { return m_iHardwarePatchVersion; }
    void setHardwarePatchVersion(int value) { m_iHardwarePatchVersion = value; }
    int primaryKey() const { return m_iPrimaryKey; }
    void setPrimaryKey(int key) { m_iPrimaryKey = key; }
    int* presetData() const { return m_pPresetData; }
    // Takes the array; the previous one is freed.
    void setPresetData(int* data);

signals:
    void contextMenuRequested(QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int m_iPresetNumber = -1;
    QString m_strPresetName;
    int m_iMaxNameLength = 0;
    int m_iMaxParamLength = 0;
    int m_iHardwareProductCode = 0;
    int m_iHardwarePatchVersion = 0;
    int m_iPrimaryKey = -1;
    int* m_pPresetData = nullptr;
};

// The data of a drag out of the button view: the dragged presets' ids under this
// program's own format, and nothing for any other receiver.
class CMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit CMimeData(ZRMyTonesContentWidget* source);

    ZRMyTonesContentWidget* m_pSource = nullptr;
    QList<QVariant> m_lstData;
    mutable bool m_bFirstRequest = true;

protected:
    QVariant retrieveData(const QString& mimeType, QVariant::Type type) const override;
};

class ZRMyTonesContentWidget : public QListWidget
{
    Q_OBJECT

public:
    enum E_PRESETTYPE {
        E_PRESET_DEVICE = 1,
        E_PRESET_LIBRARY = 2,
        E_PRESET_FACTORY = 3,
    };

    ZRMyTonesContentWidget(ZRTableView::E_CONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent);

    QList<ZRPresetButton*>& selectedPresets() { return m_lstSelectedPresets; }
    void clearPresets() { m_lstSelectedPresets.clear(); }
    void removePreset(ZRPresetButton* const& button) { m_lstSelectedPresets.removeOne(button); }
    void setPresetType(const E_PRESETTYPE& type) { m_ePresetType = type; }
    // A preset name as a plain file name: folders, "." and ".." are never part of it.
    static QString presetFileName(const QString& presetName);

    int m_iPressX = 0;
    int m_iPressY = 0;
    QDrag* m_pDrag = nullptr;
    ZRPresetButton* m_pDragCandidate = nullptr;
    QPointer<ZRSqlTableModel> m_pModel; // not owned; null once the panel released its models
    QList<ZRPresetButton*> m_lstSelectedPresets;
    QPointer<QMenu> m_pContextMenu;
    QPointer<QAction> m_pSaveAction;
    QPointer<QAction> m_pLoadAction;
    QString m_strLastFolder;
    E_PRESETTYPE m_ePresetType = E_PRESET_DEVICE;
    ZRTableView::E_CONTENTTYPE m_eContentType;
    // The files the last save action would write (it writes none).
    QStringList m_lstFilesToWrite;

signals:
    void currentPresetChanged(int presetNumber, int primaryKey, int contentType);

public slots:
    void onContextMenuRequested(QPoint globalPos);
    void onPresetButtonClicked(ZRPresetButton* button);
    void onItemSelectionChanged();
    void onItemClicked(QListWidgetItem* item);
    void savePreset();
    void loadPreset();
    void onPresetNameChanged(int iCurrentRow, QString strText);
    void onUpdateUI(QVariant id, int presetNumber);
    void clearAllPresets();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The buttons of the selected items, after the selection list was brought in step.
    QList<ZRPresetButton*> syncSelection();
    void insertInReadingOrder(ZRPresetButton* button);
    void addButton(const QString& text, int primaryKey, int presetNumber, const QString& presetName);
    bool hasButtonFor(int primaryKey) const;
};

class ZRMyTonesContent : public QWidget
{
    Q_OBJECT

public:
    ZRMyTonesContent(ZRTableView::E_CONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent);

    void connectSignalAndSlots();
    void updatePresetUI(QVariant id, int presetNumber);
    void clearUI();
    void selectRow(int row);

    QPointer<ZRSqlTableModel> m_pModel; // not owned; null once the panel released its models
    ZRTableView::E_CONTENTTYPE m_eContentType;
    ZRMyTonesContentWidget* m_pContentWidget = nullptr;
    ZRMyTonesContentDetails* m_pDetails = nullptr;

private:
    void initializeUiComponents();
};
