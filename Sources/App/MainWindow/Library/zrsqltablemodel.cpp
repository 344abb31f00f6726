#include "zrsqltablemodel.h"

#include "Library/zrlibraryconstants.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QSqlRecord>

ZRSqlTableModel::ZRSqlTableModel(QObject* parent, QSqlDatabase db, QTableView* view)
    : QSqlTableModel(parent, db)
    , m_pTableView(view)
{
}

QVariant ZRSqlTableModel::data(const QModelIndex& index, int role) const
{
    return QSqlTableModel::data(index, role);
}

Qt::ItemFlags ZRSqlTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QSqlTableModel::flags(index);
    if (!index.isValid() || index.model() != this)
        return result;
    result |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (record(index.row()).value(QLatin1String(ZRLibrary::kColumnType)).toInt() == ZR::kRowTypeFactory)
        result &= ~Qt::ItemIsEditable;
    if (index.column() == fieldIndex(QLatin1String(ZRLibrary::kColumnAssign)))
        result &= ~Qt::ItemIsEditable;
    return result;
}

bool ZRSqlTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    if (value.toString() == QSqlTableModel::data(index, Qt::DisplayRole).toString())
        return true;
    ZR_WARN("Found null pointer");
    ZR_EXIT();
    return false;
}
