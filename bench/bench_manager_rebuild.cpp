// Rebuild of the edit-buffer model from a full preset (nine pedals and the amplifier,
// every controller linked), with its refresh signals, and the preset writer. Prints
// the median time per rebuild and per write in microseconds; run by hand.
#include "zrbenchutil.h"
#include "zrcommunicationmanager.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrjson.h"
#include "zrmanagerprobe.h"
#include "zrpresetjson.h"
#include "zrtestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Gives each block, keyed "0" to "9", five filler parameters P0 to P4 with the values 0 to 40,
// besides the real one from the table, which is set to 42.
Json::Value fullPreset()
{
    const char* blocks[][2] = {
        {"wah.CLASSWAH", "PEDAL"}, {"cmpr.DYNACOMP", "SUSTAIN"}, {"dist.SCREAMER", "OVERDRIV"},
        {"eq.EQ", "LOW LEVL"},     {"vol.VOLUME", "VOLUME"},     {"dly.ANALOG", "TIME"},
        {"amp.PLEX 100", "GAIN"},  {"dist.AMPDRIVR", "GAIN"},    {"cmpr.OPTOCOMP", "TONE"},
        {"dly.TAPE", "TIME"},
    };
    Json::Value preset(Json::objectValue);
    preset["name"] = "Full chain";
    preset["PRS LEVL"] = 70;
    preset["FACTMODIFY"] = 1;
    for (int i = 0; i < 10; ++i) {
        const QString id = QString::fromLatin1(blocks[i][0]);
        Json::Value block(Json::objectValue);
        // A flat component keeps its parameters beside ENABLE in the block itself, the others in a
        // nested "fx" object. This is a reference into the block, so writing through it fills the
        // block in either case.
        Json::Value& params = ZRVocab::isFlatComponent(id) ? block : block["fx"];
        params["name"] = id.toStdString();
        block["ENABLE"] = 1;
        for (int p = 0; p < 5; ++p)
            params[QStringLiteral("P%1").arg(p).toStdString()] = p * 10;
        params[blocks[i][1]] = 42;
        if (id.startsWith(QLatin1String("amp.")))
            params["CABINET"] = 4;
        // The assignment copies the block, so it has to come after all the parameters are set.
        preset["fxc"][std::to_string(i)] = block;
    }
    const char* links[] = {"ctrlA", "ctrlB", "ctrlC", "ctrlVSw"};
    // The four links go to the ENABLE of blocks 1 to 4; ctrlA, for one, gets "../../fxc/1/ENABLE".
    for (int c = 0; c < 4; ++c)
        preset["ctrls"][links[c]]["LNK"] = "../../fxc/" + std::to_string(c + 1) + "/ENABLE";
    preset["ctrls"]["treadle"] = Json::Value(Json::objectValue);
    // The linked name must be one that the block table sets: PEDAL is the parameter of block 0, as
    // LOW LEVL is that of block 3 for lfo1 below.
    preset["ctrls"]["treadle"]["LNK"] = "../../fxc/0/fx/PEDAL";
    preset["ctrls"]["treadle"]["MIN"] = 0;
    preset["ctrls"]["treadle"]["MAX"] = 99;
    preset["ctrls"]["lfo1"]["LNK"] = "../../fxc/3/LOW LEVL";
    preset["ctrls"]["lfo1"]["SPEED"] = 4;
    return preset;
}

using ZRBench::median;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!ZRTest::registerBuiltResources()) {
        std::fprintf(stderr, "cannot register %s\n", ZR_TEST_RCC);
        return 1;
    }
    ZRDataManager::getInstance()->readPedalInfoFromXML();
    ZRCommunicationManager manager;
    const Json::Value preset = fullPreset();
    const int rounds = 2000;

    std::vector<double> rebuild;
    rebuild.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        // Copied before the timer starts, so the copy is not part of the figure, and each round
        // parses a fresh tree whatever the parser did to the last one.
        Json::Value copy = preset;
        QElapsedTimer timer;
        timer.start();
        manager.resetModelForRebuild();
        manager.parseJSONTree(copy, false);
        rebuild.push_back(timer.nsecsElapsed() / 1000.0);
        // Done after the time is taken, so that clearing costs nothing in the figure and no round
        // starts with the requests of the one before.
        ZRManagerProbe::of(manager).m_mapOfRequests.clear(); // the dirty-flag reads the rebuild queues
    }
    // Ten components after 2000 rounds also shows that each rebuild replaces the model instead of
    // adding to it.
    if (manager.m_pDeviceData->components.size() != 10) {
        std::fprintf(stderr, "the preset did not rebuild\n");
        return 1;
    }

    std::vector<double> write;
    write.reserve(rounds);
    // Writes the model left by the last rebuild; the time covers both building the JSON tree and
    // turning it into text.
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const std::string text = ZRJson::styled(ZRPresetJson::write(*manager.m_pDeviceData));
        write.push_back(timer.nsecsElapsed() / 1000.0);
        if (text.empty())
            return 1;
    }
    std::printf("rebuild of a 10-block preset with refresh signals: median %.1f us (%d rounds)\n", median(rebuild), rounds);
    std::printf("preset writer to indented text: median %.1f us\n", median(write));
    return 0;
}
