#pragma once
// Where the effect catalogue comes from.
namespace ZR {

inline const char kCatalogueFile[] = ":/config/ZRPedalInfo.xml";

} // namespace ZR
