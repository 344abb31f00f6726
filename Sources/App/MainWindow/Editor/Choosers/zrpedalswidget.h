#pragma once
// The pedal chooser pop-up: a page of catalogue pedals per effect category, aimed at one
// pedal face (to replace its model or delete it) or at the chain's empty slot (to
// add a pedal of a category the chain does not hold yet).
#include "pedalwidget.h"
#include "zrcategorytable.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class ZRListWidgetForThumbs;

// One category page: its thumbnail list, opened and closed by its category button.
class ZRPedalGroupWidget : public QWidget
{
    Q_OBJECT

public:
    // The page numbers by name; the category table gives each page its category and title.
    enum ePedalType {
        E_WAH = 1,
        E_COMPRESSOR = 2,
        E_DISTORTION = 3,
        E_CHORUS_MOD = 4,
        E_DELAY = 5,
        E_REVERB = 6,
        E_GATE = 7,
        E_EQ = 8,
        E_OTHER = 9,
    };

    ZRPedalGroupWidget(ePedalType type, bool open, QPushButton* header, QWidget* parent = nullptr);

    virtual void setChildWidgetVisible(bool visible);
    bool isOpen() const { return m_bIsOpen; }
    ePedalType pedalType() const { return m_eType; }
    QPushButton* header() const { return m_pHeader; }
    ZRListWidgetForThumbs* list() const { return m_pList; }

public slots:
    void onHeaderClicked();
    void onAddPedalClicked(bool);
    void onOtherWidgetHeaderClicked();

signals:
    void headerClicked();

private:
    void initializeUIComponents(QPushButton* header);

    QPushButton* m_pHeader = nullptr;
    ZRListWidgetForThumbs* m_pList = nullptr;
    ePedalType m_eType;
    bool m_bIsOpen;
};

// The body of the pedal chooser: the category row, the pages and Close and Delete.
class ZRPedalsHolderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZRPedalsHolderWidget(QWidget* parent = nullptr);

    static constexpr int kPageCount = ZRCategory::kChooserPageCount;
    ZRPedalGroupWidget* page(int index) const { return m_pPages[index]; }
    QPushButton* categoryButton(int index) const { return m_pButtons[index]; }
    QPushButton* deleteButton() const { return m_pDeleteButton; }
    PedalWidget* targetPedal() const { return m_pPedalWidget; }

public slots:
    void onDisplayPedalView(PedalWidget* face, int category, int, int);
    void onDisplayPedalFilterView(PedalWidget* face, QMap<int, bool>* allowed);
    void onDeleteClicked();

signals:
    void doneClicked();
    void deleteClicked(PedalWidget*);

private:
    void connectSignalToSlots();
    void setTarget(PedalWidget* face);
    // Shows a page and its button aimed at the target face; the first one opened closes the others.
    void offerPage(int index, bool open);

    ZRPedalGroupWidget* m_pPages[kPageCount] = {};
    QPushButton* m_pButtons[kPageCount] = {};
    QHBoxLayout* m_pCategoryRow = nullptr;
    // Guarded: the device's answer to a pick rebuilds every face of the board.
    QPointer<PedalWidget> m_pPedalWidget;
    QPushButton* m_pDeleteButton = nullptr;
    QPushButton* m_pCloseButton = nullptr;
};

class ZRPedalsWidget : public QWidget
{
    Q_OBJECT

public:
    ZRPedalsWidget(QString title, QWidget* parent);

    virtual void setChildWidgetsVisible(bool visible);
    ZRPedalsHolderWidget* holder() const { return m_pHolder; }

public slots:
    void onHeaderClicked();
    void onOtherWidgetHeaderClicked();

signals:
    void headerClicked();
    void displayPedalView(PedalWidget*, int, int, int);
    void displayPedalFilterView(PedalWidget*, QMap<int, bool>*);

private:
    ZRPedalsHolderWidget* m_pHolder = nullptr;
    bool m_bIsVisible = true;
};
