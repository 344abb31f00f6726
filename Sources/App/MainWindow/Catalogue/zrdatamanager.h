#pragma once
// The model catalogue: every effect pedal, amplifier and cabinet the device
// offers, read once from the resource file's XML and then only looked up.
// The lists are filled on the GUI thread before the serial thread starts and
// never change afterwards, so the lookups need no lock.
#include "stamppedaldata.h"

#include <QList>
#include <QSharedPointer>
#include <QXmlStreamReader>

class QIODevice;
namespace ZRCategory {
struct Row;
}

using ZRModelList = QList<QSharedPointer<stAmpPedalData>>;

class ZRDataManager : public QXmlStreamReader
{
public:
    ZRDataManager();
    ~ZRDataManager();
    ZRDataManager(const ZRDataManager&) = delete;
    ZRDataManager& operator=(const ZRDataManager&) = delete;

    // The one catalogue, created on first use. Whoever deletes it clears m_pInstance.
    static ZRDataManager* getInstance();
    static ZRDataManager* m_pInstance;

    // Reads ":/config/ZRPedalInfo.xml" into the lists (which are not emptied first).
    // Reports nothing: a broken file leaves the lists as far as they were filled.
    void readPedalInfoFromXML();
    // The same from another file (fixtures, benchmarks).
    void readPedalInfoFromXML(const QString& fileName);

    // ---- Lookups (zrdatamanager_lookup.cpp) ----
    // The catalogue records of one category, in document order; empty for unknown numbers.
    ZRModelList getModelList(int category) const;
    // Finds a model by key over every list; on a hit copies its data into `target`.
    bool getPedalDataWithAddress(const QString& key, stAmpPedalData& target, bool& isAmplifier) const;
    bool searchForPedalDataWithAddress(const QString& key, stAmpPedalData& target, const ZRModelList& list) const;
    static bool getParamWithAddress(const QString& key, const QList<stParamData>& list, stParamData& out);
    // The amplifier's default cabinet (its cabType); sets the amplifier's cabinet fields.
    bool searchForCabinet(QSharedPointer<stAmpPedalData> amplifier) const;
    // The cabinet with catalogue id `cabinetId`; sets the amplifier's cabinet fields.
    bool updateAmpDataWithCabinetInfo(int cabinetId, stAmpPedalData& amplifier) const;
    // The cabinet with catalogue id `cabinetId`, copied into `target`.
    bool searchForCabinetWithIndex(int cabinetId, stAmpPedalData& target) const;

    // ---- Reading (zrdatamanager.cpp) ----
    void populateData(QSharedPointer<stAmpPedalData> record, const QXmlStreamAttributes& attributes);
    // Reads a model's Switch and Params. True when it stopped at the model element's own
    // end (a model without Params); false when it stopped inside Params.
    bool readParams(QSharedPointer<stAmpPedalData> record);
    void readWahPedals();
    void readCompressorPedals();
    void readDistortionPedals();
    void readOtherPedals();
    void readGatePedals();
    void readEQPedals();
    void readDelayPedals();
    void readReverbPedals();
    void readModPedals();
    void readAmplifiers();
    void readCabinets();

private:
    void readDocument(QIODevice* device);
    void readSection(const QString& section);
    // The row of a Category element of `type` in `section`; null when none reads it.
    static const ZRCategory::Row* rowOfCategory(const QString& section, const QStringRef& type);
    void readCategory(int category);
    void readCategory(const ZRCategory::Row& row);
    // The list of a category; null for a number without one.
    const ZRModelList* listOf(int category) const;
    ZRModelList* listOf(int category);
    void readNamedCategory(const QString& modelElement, int category, ZRModelList& list);
    void readAnyNamedCategory(int category, ZRModelList& list, bool withParams);
    void skipToModelEnd();

    ZRModelList m_lstWahPedals;
    ZRModelList m_lstCompressorPedals;
    ZRModelList m_lstDistortionPedals;
    ZRModelList m_lstOtherPedals;
    ZRModelList m_lstGatePedals;
    ZRModelList m_lstEQPedals;
    ZRModelList m_lstDelayPedals;
    ZRModelList m_lstReverbPedals;
    ZRModelList m_lstModPedals;
    ZRModelList m_lstAmplifiers;
    ZRModelList m_lstCabinets;
    int m_iOpenBelowModel = 0; // elements open between the model being read and the reader
};
