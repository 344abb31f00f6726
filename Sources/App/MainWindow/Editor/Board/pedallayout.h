#pragma once
// The pedal board: the chain of the device's current preset as one face per effect
// block, the amplifier marker at its place and the empty slot. It rebuilds itself
// from the manager's preset model on its own 500 ms tick, applies the device's
// values and model changes, and turns the user's structural edits into the
// manager's operations.
#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QVBoxLayout;
class PedalsListWidget;
class PedalListWidgetItem;
class PedalWidget;
class ZRDeviceData;
class ZRListWidgetItem;
struct stAmpPedalData;

class PedalLayout : public QWidget
{
    Q_OBJECT

public:
    static PedalLayout* getInstance(QWidget* parent = nullptr);
    // The program never deletes the board; a test's window that owns it does, and
    // the next getInstance then builds a new one.
    ~PedalLayout() override;
    static PedalLayout* m_pInstance;
    static QTimer* m_pTimer;

    void clearUI();
    void onAmpDeleted();
    void updatePedalModelFromPopUp(PedalWidget* face, ZRListWidgetItem* chosen);
    void onDeletePedalClickedFromPopUp(PedalWidget* face);
    static void getDeviceAddressForPedalType(int category, QString& prefix);
    void addPlaceHolderWidgetIfNeeded();
    bool isPlaceHolderWidgetAdded() const;
    void onSavePresetClicked();

    // The marker's geometry for an amplifier at chain position `position`.
    static QRect markerGeometry(int position);
    // The chain position a marker dropped `dx` pixels from its press lands on, from `old`.
    static int markerTarget(int old, int dx);

    PedalsListWidget* chainList() const { return m_pPedalsList; }
    QLabel* ampMarker() const { return m_pAmpIcon; }
    QLabel* dropIndicator() const { return m_pIndicator; }
    int shownAmpPosition() const { return m_iAmpPosition; }
    int rebuildCount() const { return m_iRebuildCount; }
    // A model waits for the next tick to be shown, or is being shown now.
    bool refreshPending() const { return m_bRebuilding || !m_lstRefreshQueue.isEmpty(); }

    QSharedPointer<stAmpPedalData> m_pAmpData;

signals:
    void pedalKnobValueChanged(int value, QString componentPath, QString address);

public slots:
    void onRefreshUI(ZRDeviceData* data, int presetLevel);
    void onTimerCallbackUpdateUI();
    void onTabSelectionChanged(int type);
    void onPedalKnobValueChanged(int value, QString componentPath, QString address);
    void onAmpPositionChanged();
    void onPedalBeingDragged(int x, int entryX);
    void onPedalDropped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    explicit PedalLayout(QWidget* parent);
    void rebuild(ZRDeviceData* model);
    PedalListWidgetItem* appendFace(const QSharedPointer<stAmpPedalData>& record);
    PedalListWidgetItem* itemOfFace(const PedalWidget* face) const;
    bool acceptStomp(QDropEvent* event);
    void placeMarker(int position);
    static void applyModel(stAmpPedalData& record, const stAmpPedalData& model);
    static void readdress(stAmpPedalData& record, const QString& testedId, int enable);
    static int firstEnableValue(const stAmpPedalData& record);

    QLabel* m_pAmpIcon = nullptr;
    QLabel* m_pInputLabel = nullptr;
    QLabel* m_pOutputLabel = nullptr;
    QLabel* m_pArrow1 = nullptr;
    QLabel* m_pArrow2 = nullptr;
    int m_iAmpPosition = 0;
    QVBoxLayout* m_pMainLayout = nullptr;
    QPoint m_pressPosition;
    quint64 m_iPressGeneration = 0; // the edit buffer the marker's press was made on
    PedalsListWidget* m_pPedalsList = nullptr;
    QList<ZRDeviceData*> m_lstRefreshQueue;
    int m_iTabType = -1;
    QLabel* m_pIndicator = nullptr;
    bool m_bRebuilding = false;
    bool m_bTimerParked = false; // the timer stopped itself while no port was open
    int m_iRebuildCount = 0;
};
