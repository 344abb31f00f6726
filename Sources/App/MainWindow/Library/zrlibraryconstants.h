/*
 * Keeps the strings, object names and sizes of the library views in one place, so that the code
 * that builds a widget and the code that looks it up or styles it agree. The constants are inline,
 * so all sources that include this header share one definition of each. The texts are plain char
 * arrays: users wrap them in QLatin1String or QString::fromLatin1 and fill the %1 and %2 places
 * with arg().
 */
#pragma once
// The preset library views' fixed texts, object names and sizes.
#include <QString>

namespace ZRLibrary {

// ---- Table `presets` ----
inline const char kTable[] = "presets";
// The place takes the number of a content type: 1 gives "type=1", which selects the user rows.
// Callers pass an int, so the filter needs no quoting.
inline const char kTypeFilter[] = "type=%1";
inline const char kColumnId[] = "id";
inline const char kColumnType[] = "type";
inline const char kColumnBank[] = "bank";
inline const char kColumnName[] = "Name";
inline const char kColumnLength[] = "Length";
inline const char kColumnAssign[] = "Assign";
inline const char kColumnGenre[] = "Genre";
inline const char kColumnArtist[] = "Artist";
inline const char kColumnSong[] = "Song";
inline const char kColumnDescription[] = "Description";
inline const char kColumnFactModify[] = "factmodify";
inline const char kColumnVolume[] = "presetvolume";
inline const char kColumnIndex[] = "presetindex";
inline const char kColumnData[] = "data";

// ---- My Tones panel ----
inline const char kUserTab[] = "User";
inline const char kFactoryTab[] = "Factory";
inline const char kTabBarStyle[] = "QTabBar::tab { height: 28px; width: 80px; }";
inline constexpr int kPanelMinimumWidth = 195;
inline constexpr int kUserTabIndex = 0;
inline constexpr int kFactoryTabIndex = 1;
// Bank numbers shown: user banks from 1, factory banks from 34.
inline constexpr int kFirstUserBank = 1;
inline constexpr int kFirstFactoryBank = 34;

// ---- Banks and rows ----
inline const char kCopyButton[] = "ZRCopyButton";
inline const char kPasteButton[] = "ZRPasteButton";
inline const char kBankListName[] = "ZRWidgetForAllPresetsListWidget";
inline const char kBankLabelName[] = "ZRBankWidgetLabel";
inline const char kPresetListName[] = "ZRListWidgetOfPresets";
inline const char kIndexLabelName[] = "ZRMacPresetWidgetLabel";
// ZRLineEditWidget gives this name to both its label and its line edit, so a style rule that
// selects by object name fits either one.
inline const char kNameWidgetName[] = "ZRMacPresetWidgetLineEdit";
inline const char kBarStyle[] = "QWidget{background:black;}";
inline constexpr int kBankItemWidth = 177;
inline constexpr int kBankItemHeight = 72;
inline constexpr int kRowItemWidth = 137;
inline constexpr int kRowItemHeight = 24;
inline constexpr int kBankLabelMinimumWidth = 40;
inline constexpr int kNameMaximumWidth = 110;
inline constexpr int kAlternateGrey = 52;

// ---- Prompts ----
inline const char kBoxStyle[] = "QMessageBox{color:black;}";
inline constexpr int kBoxWidth = 400;
inline constexpr int kBoxHeight = 100;
inline const char kQuickStore[] = "Quick Store";
inline const char kStoreNew[] = "Store New";
inline const char kNo[] = "No";
inline const char kCancel[] = "Cancel";
inline const char kSwitchTextNamed[] = "The preset '%1' has been modified. Do you want to store the changes?";
inline const char kSwitchTextUnnamed[]
    = "The user preset has been modified. Do you want to store the changes before switching to new preset?";
inline const char kCloseText[]
    = "The user preset has been modified. Do you want to store the changes before closing the application?";
inline const char kPasteTitle[] = "Paste preset";
// Fill both places with one arg(a, b) call: chained calls would also replace a %2 contained in the
// first value.
inline const char kPasteText[] = "User preset %1 (%2) in the device will be overwritten. Click Paste to continue.";
inline const char kPasteButtonText[] = "Paste";

// ---- Library table ----
inline const char kTableViewName[] = "ZRTableView";
// Sender and reader must use this same constant: CMimeData::retrieveData compares the requested
// format with it exactly.
inline const char kRowDragFormat[] = "Application/Klevaron/ZR240/DragnDropFiles";
inline const char kForeignDragFormat[] = "Application/Klevaron/Gravelock/DragnDropFiles";

// ---- Log messages ----
inline const char kNullPointer[] = "Found null pointer";

} // namespace ZRLibrary
