#pragma once
// A preset store on a private home folder for the library views' tests: the
// table with user, library and factory rows whose names the test chooses.
#include "zrdatabasemanager.h"
#include "zrtestenv.h"

#include <QSqlQuery>
#include <QtTest>

namespace ZRLibraryFixture {

// Opens the store and leaves exactly these rows: `names` per type (1, 2, 3), slots from 0.
inline bool fillStore(const QList<QPair<int, QStringList>>& rows)
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->openDatabase())
        return false;
    store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString());
    QSqlQuery clear(store->database());
    if (!clear.exec(QStringLiteral("DELETE FROM presets")))
        return false;
    for (const auto& group : rows)
        for (int slot = 0; slot < group.second.size(); ++slot)
            if (!store->insertPreset(group.first, slot, group.second.at(slot), QStringLiteral("{}"), 0, 10))
                return false;
    return true;
}

// The value of one column of the row `id`, read straight from the file.
inline QVariant cell(int id, const QString& column)
{
    QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
    query.prepare(QStringLiteral("SELECT * FROM presets WHERE id=?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(column);
}

// The id of the row of `type` at `slot`.
inline int idOf(int type, int slot)
{
    QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
    query.prepare(QStringLiteral("SELECT id FROM presets WHERE type=? AND presetindex=?"));
    query.addBindValue(type);
    query.addBindValue(slot);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

} // namespace ZRLibraryFixture
