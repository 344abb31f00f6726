#pragma once
// A small but complete preset object for the file-format and transfer tests:
// one nested amplifier block, one flat EQ block and footswitch links.
#include <json/json.h>

#include <QString>

namespace ZRTestPreset {

inline Json::Value make(const QString& name, int level = 50)
{
    Json::Value preset(Json::objectValue);
    preset["name"] = name.toStdString();
    preset["PRS LEVL"] = level;
    preset["FACTMODIFY"] = 0;
    Json::Value amp(Json::objectValue);
    amp["ENABLE"] = 1;
    amp["fx"]["name"] = "amp.TWEED";
    amp["fx"]["GAIN"] = 40;
    amp["fx"]["CABINET"] = 3;
    Json::Value eq(Json::objectValue);
    eq["name"] = "eq.EQ";
    eq["ENABLE"] = 0;
    eq["LOW"] = 12;
    preset["fxc"]["0"] = amp;
    preset["fxc"]["1"] = eq;
    preset["ctrls"]["ctrlA"]["LNK"] = "../../fxc/0/ENABLE";
    preset["ctrls"]["treadle"]["LNK"] = "";
    preset["ctrls"]["treadle"]["MIN"] = 0;
    preset["ctrls"]["treadle"]["MAX"] = 99;
    return preset;
}

} // namespace ZRTestPreset
