// Catalogue load time and resident memory, and the cost of the lookups and value
// texts the views call on every knob step. Prints its figures; run by hand.
#include "zrdatamanager.h"
#include "zrparaminfo.h"
#include "zrbenchutil.h"
#include "zrtestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {
using ZRBench::median;
using ZRBench::residentKiB;

// Bytes the heap has handed out, which unlike the resident size does not hide
// memory that an earlier round gave back to the allocator.
long heapBytes()
{
    return long(mallinfo2().uordblks);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!ZRTest::registerBuiltResources()) {
        std::fprintf(stderr, "cannot register %s\n", ZR_TEST_RCC);
        return 1;
    }
    ZRParamInfo::initializeParamValues();

    // Memory of the one catalogue the program keeps, measured before any other load.
    const long rssBefore = residentKiB();
    const long heapBefore = heapBytes();
    ZRDataManager* catalogue = ZRDataManager::getInstance();
    catalogue->readPedalInfoFromXML();
    const long heapAfter = heapBytes();
    const long rssAfter = residentKiB();

    // Load time: a fresh catalogue each round, as at start-up.
    std::vector<double> loads;
    int models = 0;
    for (int round = 0; round < 50; ++round) {
        ZRDataManager catalogue;
        QElapsedTimer t;
        t.start();
        catalogue.readPedalInfoFromXML();
        loads.push_back(t.nsecsElapsed() / 1e6);
        models = 0;
        for (int c : { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15 })
            models += catalogue.getModelList(c).size();
    }

    // Lookups as the preset rebuild makes them, and value texts as a turning knob asks for them.
    QElapsedTimer t;
    t.start();
    const int lookups = 100000;
    bool isAmp = false;
    for (int i = 0; i < lookups; ++i) {
        stAmpPedalData target;
        catalogue->getPedalDataWithAddress(
            i % 2 ? QStringLiteral("HARMONY") : QStringLiteral("JAZZ 120"), target, isAmp);
    }
    const double lookupUs = t.nsecsElapsed() / 1e3 / lookups;
    t.restart();
    const int texts = 1000000;
    int length = 0;
    for (int i = 0; i < texts; ++i)
        length += ZRParamInfo::getValue(9, QStringLiteral("TIME"), QStringLiteral("TAPE"), i % 4991).size();
    const double textNs = double(t.nsecsElapsed()) / texts;

    // One decoded film strip, as every knob holds its own.
    const long beforeStrip = residentKiB();
    QImage strip(QStringLiteral(":/images/Filmstrips/k-02.png"));
    const long afterStrip = residentKiB();

    std::printf("catalogue models:            %d\n", models);
    std::printf("catalogue load (median):     %.3f ms (min %.3f ms, 50 rounds)\n", median(loads),
        *std::min_element(loads.begin(), loads.end()));
    std::printf("catalogue heap:              %ld KiB\n", (heapAfter - heapBefore) / 1024);
    std::printf("resident growth on load:     %ld KiB (process %ld KiB after load)\n", rssAfter - rssBefore, rssAfter);
    std::printf("model lookup with params:    %.2f us\n", lookupUs);
    std::printf("value text (delay TIME):     %.1f ns (%d chars)\n", textNs, length);
    std::printf("decoded film strip (%dx%d): %lld KiB image, resident +%ld KiB\n", strip.width(), strip.height(),
        static_cast<long long>(strip.sizeInBytes() / 1024), afterStrip - beforeStrip);
    delete ZRDataManager::m_pInstance;
    ZRDataManager::m_pInstance = nullptr;
    return 0;
}
