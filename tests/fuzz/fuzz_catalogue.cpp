// The catalogue XML sits in the resource file; a damaged one must leave the
// lists as far as they were read, never crash the lookups.
#include "zrdatamanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/zrfuzz-catalogue-%1.xml").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    ZRDataManager catalogue;
    catalogue.readPedalInfoFromXML(path);
    for (int category : { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15 }) {
        const ZRModelList list = catalogue.getModelList(category);
        for (const auto& model : list) {
            stAmpPedalData copy;
            bool isAmplifier = false;
            catalogue.getPedalDataWithAddress(model->modelKey, copy, isAmplifier);
            if (category == 6)
                catalogue.searchForCabinet(model);
        }
    }
    return 0;
}
