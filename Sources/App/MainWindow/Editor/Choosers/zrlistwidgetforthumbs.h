#pragma once
// The thumbnail row of every chooser page: its entries share the catalogue's own
// model records, and a press on an entry applies that model at once.
#include "stamppedaldata.h"
#include "pedalwidget.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

class QLabel;

// One chooser entry: shares a catalogue record, never copies or changes it.
class ZRListWidgetItem : public QListWidgetItem
{
public:
    explicit ZRListWidgetItem(QSharedPointer<stAmpPedalData> record, QListWidget* parent = nullptr);
    ~ZRListWidgetItem() override;

    QSharedPointer<stAmpPedalData> m_pPedalData;
};

// The picture of one entry, stretched over the whole widget; loaded at every paint.
class ZRIconWidget : public QWidget
{
    Q_OBJECT

public:
    ZRIconWidget(const QString& imagePath, int category, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString imagePath() const { return m_strImagePath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strImagePath;
    int m_iCategory;
};

// The widget shown for one entry: its picture above its name.
class ZRItemWidget : public QWidget
{
    Q_OBJECT

public:
    ZRItemWidget(zrComponentCategory category, QString& imagePath, QString& name, QWidget* parent = nullptr,
        Qt::WindowFlags flags = Qt::WindowFlags());

    ZRIconWidget* m_pIcon = nullptr;
    QLabel* m_pLabel = nullptr;
};

// The entry widget of the pedal pages, with the pedal entry's fixed preferred size.
class ZRPedalItemWidget : public ZRItemWidget
{
    Q_OBJECT

public:
    using ZRItemWidget::ZRItemWidget;
    QSize sizeHint() const override;
};

class ZRListWidgetForThumbs : public QListWidget
{
    Q_OBJECT

public:
    enum eListType { E_PEDAL_LIST = 1, E_AMPLIFIER_LIST = 2, E_CABINET_LIST = 3 };

    ZRListWidgetForThumbs(eListType type, QWidget* parent = nullptr);

    // The pedal face a pedal entry applies to; held guarded, so a face that the
    // board has since rebuilt or removed is never reached.
    void setPedalWidget(PedalWidget* face);
    PedalWidget* pedalWidget() const { return m_pPedalWidget; }
    eListType listType() const { return m_eListType; }

    // Appends an entry for each record, in order, with its picture and name.
    void populate(const QList<QSharedPointer<stAmpPedalData>>& records);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool dropMimeData(int index, const QMimeData* data, Qt::DropAction action) override;

private:
    eListType m_eListType;
    QListWidgetItem* m_pPressedItem = nullptr;
    QPointer<PedalWidget> m_pPedalWidget;
};
