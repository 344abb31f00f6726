#include "zrdatamanager.h"
#include "zrcatalogueconstants.h"
#include "zrcategorytable.h"

#include <QFile>

// The reader follows the catalogue's shape step by step with QXmlStreamReader's
// own moves. readNextStartElement() yields false on the next end tag, so each loop
// below ends where its element ends; skipCurrentElement() from an end tag moves to
// the end of the enclosing element, which is how a model's tail after Params and
// a Category's tail after its first SubCategory are passed over.

ZRDataManager* ZRDataManager::m_pInstance = nullptr;

namespace {
const QLatin1String kCategory("Category");
const QLatin1String kSubCategory("SubCategory");
const QLatin1String kType("type");

int decimal(const QStringRef& text)
{
    return text.toInt(nullptr, 10); // 0 when the text is no decimal number
}
} // namespace

ZRDataManager::ZRDataManager() = default;

ZRDataManager::~ZRDataManager() = default;

ZRDataManager* ZRDataManager::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new ZRDataManager();
    return m_pInstance;
}

void ZRDataManager::readPedalInfoFromXML()
{
    readPedalInfoFromXML(QString::fromLatin1(ZR::kCatalogueFile));
}

void ZRDataManager::readPedalInfoFromXML(const QString& fileName)
{
    QFile file(fileName);
    // A file that does not open reads as a document without elements.
    if (!file.open(QIODevice::ReadOnly))
        return;
    readDocument(&file);
    file.close();
}

void ZRDataManager::readDocument(QIODevice* device)
{
    setDevice(device);
    if (readNextStartElement() && name() == QLatin1String("ZRPedal")
        && attributes().value(QLatin1String("version")) == QLatin1String("1.0")) {
        for (;;) {
            if (!readNextStartElement()) {
                // The end of an element of another name that was walked into: go on
                // with what follows it. The root's end, the document's end or an
                // error ends the load.
                if (!hasError() && isEndElement() && name() != QLatin1String("ZRPedal"))
                    continue;
                break;
            }
            const QString section = name().toString();
            if (section == QLatin1String("Effects") || section == QLatin1String("Cabinets")
                || section == QLatin1String("Amplifiers"))
                readSection(section);
            // Any other element: its children are read as if they stood at the top level.
        }
    }
    setDevice(nullptr);
}

void ZRDataManager::readSection(const QString& section)
{
    while (readNextStartElement()) {
        if (name() != kCategory) {
            skipCurrentElement();
            continue;
        }
        const ZRCategory::Row* row = rowOfCategory(section, attributes().value(kType));
        if (!row) {
            skipCurrentElement();
            continue;
        }
        readCategory(*row);
        // A reader of every SubCategory ends on the Category's end tag. After one of
        // a named model, pass over the rest of the Category (its further SubCategory
        // elements), unless the reader already stands on its end tag (a Category
        // without children).
        if (row->modelElement && !(isEndElement() && name() == kCategory))
            skipCurrentElement();
    }
}

const ZRCategory::Row* ZRDataManager::rowOfCategory(const QString& section, const QStringRef& type)
{
    for (const ZRCategory::Row& row : ZRCategory::kRows)
        if (section == QLatin1String(row.section) && type == QLatin1String(row.type))
            return &row;
    return nullptr;
}

void ZRDataManager::readCategory(int category)
{
    if (const ZRCategory::Row* row = ZRCategory::row(category))
        readCategory(*row);
}

void ZRDataManager::readCategory(const ZRCategory::Row& row)
{
    ZRModelList* list = listOf(row.id);
    if (!list)
        return;
    if (row.modelElement)
        readNamedCategory(QLatin1String(row.modelElement), row.id, *list);
    else
        readAnyNamedCategory(row.id, *list, row.readsParams);
}

void ZRDataManager::readWahPedals()
{
    readCategory(ZR_CATEGORY_WAH);
}
void ZRDataManager::readCompressorPedals()
{
    readCategory(ZR_CATEGORY_COMPRESSOR);
}
void ZRDataManager::readDistortionPedals()
{
    readCategory(ZR_CATEGORY_DISTORTION);
}
void ZRDataManager::readOtherPedals()
{
    readCategory(ZR_CATEGORY_VOLUME);
}
void ZRDataManager::readGatePedals()
{
    readCategory(ZR_CATEGORY_GATE);
}
void ZRDataManager::readEQPedals()
{
    readCategory(ZR_CATEGORY_EQ);
}
void ZRDataManager::readDelayPedals()
{
    readCategory(ZR_CATEGORY_DELAY);
}
void ZRDataManager::readReverbPedals()
{
    readCategory(ZR_CATEGORY_REVERB);
}
void ZRDataManager::readModPedals()
{
    readCategory(ZR_CATEGORY_MODULATION);
}
void ZRDataManager::readAmplifiers()
{
    readCategory(ZR_CATEGORY_AMPLIFIER);
}
void ZRDataManager::readCabinets()
{
    readCategory(ZR_CATEGORY_CABINET);
}

void ZRDataManager::readNamedCategory(const QString& modelElement, int category, ZRModelList& list)
{
    // Only the first child element counts, and it must be a SubCategory.
    if (!readNextStartElement())
        return; // a Category without children: the reader stands on its end tag
    if (name() != kSubCategory) {
        skipCurrentElement();
        return;
    }
    while (readNextStartElement()) {
        if (name() != modelElement) {
            // An element of another name is passed over whole.
            skipCurrentElement();
            continue;
        }
        QSharedPointer<stAmpPedalData> record(new stAmpPedalData);
        record->category = category;
        populateData(record, attributes());
        readParams(record);
        list.append(record);
        // After Params the reader stands on its end tag; the skip moves on to the end
        // of the model element, passing over whatever follows Params.
        skipToModelEnd();
    }
}

void ZRDataManager::readAnyNamedCategory(int category, ZRModelList& list, bool withParams)
{
    while (readNextStartElement()) {
        if (name() != kSubCategory) {
            skipCurrentElement();
            continue;
        }
        while (readNextStartElement()) {
            QSharedPointer<stAmpPedalData> record(new stAmpPedalData);
            record->category = category;
            populateData(record, attributes());
            m_iOpenBelowModel = 0;
            if (withParams)
                readParams(record);
            list.append(record);
            skipToModelEnd();
        }
    }
}

void ZRDataManager::skipToModelEnd()
{
    // From a start tag the skip moves to its end; from an end tag, to the end of the
    // enclosing element. Either way one open element is left behind per step.
    while (m_iOpenBelowModel >= 0 && !hasError() && !atEnd()) {
        skipCurrentElement();
        --m_iOpenBelowModel;
    }
}

void ZRDataManager::populateData(QSharedPointer<stAmpPedalData> record, const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringRef attr = attribute.name();
        const QStringRef value = attribute.value();
        if (attr == QLatin1String("address"))
            record->modelKey = value.toString();
        else if (attr == QLatin1String("id"))
            record->id = decimal(value);
        else if (attr == QLatin1String("name"))
            record->name = decimal(value);
        else if (attr == QLatin1String("displayName"))
            record->displayName = value.toString();
        else if (attr == QLatin1String("thumb"))
            record->thumb = value.toString();
        else if (attr == QLatin1String("typeIsVertical"))
            record->typeIsVertical = decimal(value);
        else if (attr == QLatin1String("knobType") || attr == QLatin1String("cabType"))
            record->knobType = value.toString(); // the later of the two wins
    }
}

namespace {
void readSwitchAttributes(stAmpPedalData& record, const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringRef attr = attribute.name();
        const QStringRef value = attribute.value();
        if (attr == QLatin1String("x"))
            record.switchX = decimal(value);
        else if (attr == QLatin1String("y"))
            record.switchY = decimal(value);
        else if (attr == QLatin1String("width"))
            record.switchWidth = decimal(value);
        else if (attr == QLatin1String("height"))
            record.switchHeight = decimal(value);
        else if (attr == QLatin1String("switchType"))
            record.switchType = value.toString();
        else if (attr == QLatin1String("switchONImg"))
            record.switchONImg = value.toString();
        else if (attr == QLatin1String("switchOFFImg"))
            record.switchOFFImg = value.toString();
    }
}

void readParamAttributes(stParamData& param, const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringRef attr = attribute.name();
        const QStringRef value = attribute.value();
        if (attr == QLatin1String("address"))
            param.key = value.toString();
        else if (attr == QLatin1String("name"))
            param.name = decimal(value);
        else if (attr == QLatin1String("value"))
            param.value = decimal(value);
        else if (attr == QLatin1String("minValue"))
            param.minValue = decimal(value);
        else if (attr == QLatin1String("maxValue"))
            param.maxValue = decimal(value);
        else if (attr == QLatin1String("interval"))
            param.interval = decimal(value);
        else if (attr == QLatin1String("x"))
            param.x = decimal(value);
        else if (attr == QLatin1String("y"))
            param.y = decimal(value);
        else if (attr == QLatin1String("width"))
            param.width = decimal(value);
        else if (attr == QLatin1String("height"))
            param.height = decimal(value);
        else if (attr == QLatin1String("knobType"))
            param.knobType = value.toString();
        else if (attr == QLatin1String("ParamType"))
            param.ParamType = value.toString();
        else if (attr == QLatin1String("Unit"))
            param.Unit = value.toString();
    }
}
} // namespace

bool ZRDataManager::readParams(QSharedPointer<stAmpPedalData> record)
{
    // m_iOpenBelowModel counts the elements open between the model element and the
    // reader's place (an element whose start tag the reader stands on counts, one
    // whose end tag it stands on does not), so that the caller finds the model's end
    // whatever the content was.
    m_iOpenBelowModel = 0;
    for (;;) {
        if (!readNextStartElement()) {
            --m_iOpenBelowModel; // an end tag: the model element or an element walked into
            if (m_iOpenBelowModel < 0 || hasError())
                return true;
            continue;
        }
        ++m_iOpenBelowModel;
        if (name() == QLatin1String("Switch")) {
            readSwitchAttributes(*record, attributes());
            // A child element inside Switch puts the reader into its error state.
            readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            --m_iOpenBelowModel;
        } else if (name() == QLatin1String("Params")) {
            // Params is the last child that counts: whatever follows it is passed over.
            while (readNextStartElement()) {
                if (name() != QLatin1String("Param")) {
                    ++m_iOpenBelowModel;
                    return false;
                }
                stParamData param;
                readParamAttributes(param, attributes());
                record->params.append(param);
                readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            }
            --m_iOpenBelowModel; // on the end tag of Params
            return false;
        }
        // Any other element: its children are read as the model's own.
    }
}
