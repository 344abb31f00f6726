#pragma once
// The panel of the device's three footswitches A, B and C: one tile each, and
// the one place the rest of the editor asks to show, clear or refresh a link.
#include "footswitchwidget.h"

#include <QSharedPointer>
#include <QWidget>

class FootSwitchLayout : public QWidget
{
    Q_OBJECT

public:
    using FSType = FootSwitchWidget::FSType;

    // The one panel, created on the first call; later calls ignore the arguments.
    static FootSwitchLayout* getInstance(
        FootSwitchLayout::FSType type = FootSwitchWidget::FS_TYPE_EDITOR, QWidget* parent = nullptr);
    static FootSwitchLayout* getInstance(int type, QWidget* parent)
    {
        return getInstance(FootSwitchLayout::FSType(type), parent);
    }
    static FootSwitchLayout* m_pInstance;
    ~FootSwitchLayout() override;

    void updateFootSwitchAssignments(QSharedPointer<stAmpPedalData> record);
    void clearFootSwitchAssignment(stAmpPedalData::E_ASSIGN_TYPE mask);
    void clearFootSwitchAssignment(int mask) { clearFootSwitchAssignment(stAmpPedalData::E_ASSIGN_TYPE(mask)); }
    void updateFootSwitchButtonState(QSharedPointer<stAmpPedalData> record);

    // While `footSwitchClicked(int, int)` is being delivered: the block that was
    // switched. Two blocks of one category must not light each other, so a
    // receiver acts only when this is its own record (null outside a delivery).
    QSharedPointer<stAmpPedalData> clickedRecord() const { return m_pClickedRecord; }

    // Marks the switched block for the length of one relay.
    class ClickScope
    {
    public:
        explicit ClickScope(QSharedPointer<stAmpPedalData> record)
            : m_previous(getInstance()->m_pClickedRecord)
        {
            getInstance()->m_pClickedRecord = std::move(record);
        }
        ~ClickScope() { getInstance()->m_pClickedRecord = m_previous; }
        ClickScope(const ClickScope&) = delete;
        ClickScope& operator=(const ClickScope&) = delete;

    private:
        QSharedPointer<stAmpPedalData> m_previous;
    };

    FootSwitchWidget* m_pFootSwitchA = nullptr;
    FootSwitchWidget* m_pFootSwitchB = nullptr;
    FootSwitchWidget* m_pFootSwitchC = nullptr;

signals:
    void footSwitchClicked(int category, int value);

public slots:
    // (chain position or -1, footswitch bit) as the device reported it.
    void onFootSwitchAssignmentChangedFromDevice(int index, int bit);

private:
    FootSwitchLayout(FSType type, QWidget* parent);
    // The tiles whose bit is set in `mask`, in the order A, B, C.
    QList<FootSwitchWidget*> tilesFor(int mask) const;

    QSharedPointer<stAmpPedalData> m_pClickedRecord;
};
