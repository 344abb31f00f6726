// The My Tones panel's two further layouts, which the main window does not show:
// the table tabs "Assigned", "My Library" and "Factory", and the button tabs
// "User" and "Factory".
#include "zrlibraryconstants.h"
#include "zrmytonescontentwidget.h"
#include "zrmytoneswidget.h"
#include "zrsqltablemodel.h"
#include "zrtableview.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ZRLibrary;

namespace {
// Builds two alternative tab layouts for the panel and fills their tables from SQL models filtered
// by preset type. In the table layout, a tab change runs the matching populate method, and all
// three of those end in populateTable, which selects the rows again and records the view as the
// current one. In the button layout, content widgets take the place of tables, and a chosen preset
// goes on to onMoveToPresetOnDevice. Both builders set m_pTabWidget and install a layout on the
// panel, and a Qt widget takes only one layout, so a panel is built with one or the other.
const char kTableTabWidget[] = "ZRTableViewTabWidget";
constexpr int kTableGrey = 34;
} // namespace

void ZRMyTonesWidget::setUpTableView(ZRTableView* view, ZRSqlTableModel* model)
{
    view->setSortingEnabled(true);
    // The view does not take ownership of a delegate set on it, so the delegate is made its child
    // and is destroyed with it. populateTable later puts a ZRLoopDelegate in its place.
    view->setItemDelegate(new StyledItemDelegate(view));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDropIndicatorShown(true);
    view->setAcceptDrops(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(20);
    QPalette palette = view->palette();
    // Equal red, green and blue give an opaque dark grey, (34, 34, 34). The brush shows only
    // because alternating row colours are switched on below.
    palette.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(QColor(kTableGrey, kTableGrey, kTableGrey, 255)));
    view->setPalette(palette);
    view->setAlternatingRowColors(true);
    QHeaderView* header = view->horizontalHeader();
    header->setMinimumSectionSize(70);
    header->setObjectName(QStringLiteral("ZRTableViewHeaderView"));
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setShowGrid(false);
}

// m_pUserModel and m_pFactoryModel must exist before this runs; only the library model is created
// here.
void ZRMyTonesWidget::initializeUIComponents(QString)
{
    ZR_ENTER();
    setObjectName(QStringLiteral("ZRMyTonesWidget"));
    m_pAssignedTableView = new ZRTableView(this);
    setUpTableView(m_pAssignedTableView, m_pUserModel);
    m_pLibraryTableView = new ZRTableView(this);
    m_pLibraryModel
        = new ZRSqlTableModel(this, ZRDatabaseManager::GetInstance(nullptr)->database(), m_pLibraryTableView);
    // setTable fetches no rows. The library table stays empty until its tab is first opened and
    // populateTable calls select().
    m_pLibraryModel->setTable(QLatin1String(kTable));
    setUpTableView(m_pLibraryTableView, m_pLibraryModel);
    m_pFactoryTableView = new ZRTableView(this);
    setUpTableView(m_pFactoryTableView, m_pFactoryModel);

    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->setObjectName(QLatin1String(kTableTabWidget));
    m_pTabWidget->addTab(m_pAssignedTableView, QStringLiteral("Assigned"));
    m_pTabWidget->addTab(m_pLibraryTableView, QStringLiteral("My Library"));
    m_pTabWidget->addTab(m_pFactoryTableView, QStringLiteral("Factory"));
    // Connected after the tabs are added: the first addTab already makes tab 0 current and emits
    // currentChanged, which would otherwise run the slot during the build.
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &ZRMyTonesWidget::onCurrentTabIndexChanged,
        Qt::UniqueConnection);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTabWidget);
    // Forced, because the new view is not visible yet and populateTable would otherwise not make
    // it the current table.
    populateAssignedTable(m_pUserModel, m_pAssignedTableView, true);
    ZR_EXIT();
}

void ZRMyTonesWidget::populateTable(
    ZRSqlTableModel* model, ZRTableView* view, bool force, int type, const QString& text)
{
    ZR_ENTER();
    if (!model || !view) {
        hideColumns(model, view);
        return;
    }
    // The row type goes into the filter, so models on the same table each show their own kind of
    // preset.
    model->setFilter(QString::fromLatin1(kTypeFilter).arg(type));
    // On a failed select the method stops here, and the m_pCurrent members keep pointing at the
    // table used before.
    if (!model->select()) {
        ZR_WARN("\\nSql error: %s", qUtf8Printable(model->lastError().text()));
        return;
    }
    view->getSetContentType() = ZRTableView::E_CONTENTTYPE(type);
    // One delegate per view, however often the tab is filled.
    if (!qobject_cast<ZRLoopDelegate*>(view->itemDelegate()))
        view->setItemDelegate(new ZRLoopDelegate(view, view));
    // A view that is neither forced nor visible still gets fresh rows, but does not replace the
    // current table, header and model.
    if (force || view->isVisible()) {
        m_pCurrentTableView = view;
        m_pCurrentHeader = view->horizontalHeader();
        view->getSetCurrentObject() = nullptr;
        view->getSetCurrentText() = text;
        m_pCurrentModel = qobject_cast<ZRSqlTableModel*>(view->model());
    }
    hideColumns(model, view);
    ZR_EXIT();
}

void ZRMyTonesWidget::populateAssignedTable(ZRSqlTableModel* model, ZRTableView* view, bool force)
{
    populateTable(model, view, force, ZR::kRowTypeUser, QStringLiteral("Assigned"));
}

void ZRMyTonesWidget::populateMyLibraryTable(ZRSqlTableModel* model, ZRTableView* view, bool force)
{
    populateTable(model, view, force, ZR::kRowTypeLibrary, QStringLiteral("Library"));
}

void ZRMyTonesWidget::populateFactoryTable(ZRSqlTableModel* model, ZRTableView* view, bool force)
{
    populateTable(model, view, force, ZR::kRowTypeFactory, QStringLiteral("Factory"));
}

void ZRMyTonesWidget::hideColumns(ZRSqlTableModel* model, ZRTableView* view)
{
    if (!model || !view) {
        ZR_WARN("Found null pointer");
        ZR_EXIT();
        return;
    }
    // Columns are found by name, so their order in the table does not matter. Hiding affects the
    // view only; the model's records still hold these values.
    for (const char* column : { kColumnId, kColumnType, kColumnBank, kColumnLength })
        view->hideColumn(model->fieldIndex(QLatin1String(column)));
}

void ZRMyTonesWidget::onCurrentTabIndexChanged(int index)
{
    // The indices follow the addTab order in initializeUIComponents, so reordering the tabs means
    // changing both. Index -1, which Qt sends when no tab is left, matches no branch.
    if (index == 0)
        populateAssignedTable(m_pUserModel, m_pAssignedTableView, false);
    else if (index == 1)
        populateMyLibraryTable(m_pLibraryModel, m_pLibraryTableView, false);
    else if (index == 2)
        populateFactoryTable(m_pFactoryModel, m_pFactoryTableView, false);
}

void ZRMyTonesWidget::initializeUIComponentsForButtonView()
{
    ZR_ENTER();
    setObjectName(QStringLiteral("ZRMyTonesWidgetButtonView"));
    // Created without a parent; addTab below hands the widget to the tab widget, which then owns
    // it.
    m_pUserContent = new ZRMyTonesContent(ZRTableView::E_CONTENT_USER, m_pUserModel, nullptr);
    m_pFactoryContent = new ZRMyTonesContent(ZRTableView::E_CONTENT_FACTORY, m_pFactoryModel, nullptr);
    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->setObjectName(QLatin1String(kTableTabWidget));
    m_pTabWidget->addTab(m_pUserContent, QStringLiteral("User"));
    m_pTabWidget->addTab(m_pFactoryContent, QStringLiteral("Factory"));
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &ZRMyTonesWidget::onCurrentTabChangedInButtonView,
        Qt::UniqueConnection);
    connect(ZRDatabaseManager::GetInstance(nullptr), &ZRDatabaseManager::updateUI, this,
        &ZRMyTonesWidget::onUpdatePresetUI, Qt::UniqueConnection);
    auto* layout = new QHBoxLayout;
    layout->addWidget(m_pTabWidget);
    setLayout(layout);
    ZR_EXIT();
}

void ZRMyTonesWidget::onCurrentTabChangedInButtonView(int index)
{
    if (index != 0 || !m_pUserContent || !m_pFactoryContent)
        return;
    // onMoveToPresetOnDevice records m_iLastUserIndex before it checks the port, so this can be a
    // row whose move was never sent.
    m_pUserContent->selectRow(m_iLastUserIndex);
    m_pFactoryContent->selectRow(-1);
}

void ZRMyTonesWidget::onCurrentPresetChanged(int number, int primaryKey, int contentType)
{
    if (contentType != ZR::kRowTypeFactory && contentType != ZR::kRowTypeUser)
        return;
    const bool user = contentType == ZR::kRowTypeUser;
    // The road of a click on a bank row: the move gate, which sends nothing without
    // a device, passes a factory preset's stored copy to be shown and reads a user
    // preset back, so the editor never shows one preset while the device holds another.
    QString data;
    // The primary key finds the stored data, while the number is what the move uses. The scan
    // covers the rows the model holds now and ends at the first match with data; without one, data
    // stays empty and the move is still requested.
    if (!user && m_pFactoryModel)
        for (int row = 0; row < m_pFactoryModel->rowCount() && data.isEmpty(); ++row) {
            const QSqlRecord record = m_pFactoryModel->record(row);
            if (record.value(QLatin1String(kColumnId)).toInt() == primaryKey)
                data = record.value(QLatin1String(kColumnData)).toString();
        }
    onMoveToPresetOnDevice(number, user, data);
}
