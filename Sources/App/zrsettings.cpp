/*
 * Keeps the settings in one shared object and in the platform's native store, and moves values
 * between the two. The first getInstance call builds the object, whose constructor loads the
 * stored fields, so a caller sees loaded values from the start. Reading, writing and resetting
 * hold m_mutex and walk one list of key, field and default. The window states and the download
 * options bypass both fields and mutex: each call opens a short-lived Store and goes straight to
 * it.
 */
#include "zrsettings.h"

#include "zrconstants.h"

#include <QSettings>
#include <type_traits>

ZRSettings* ZRSettings::m_Instance = nullptr;

namespace {
// These names are the stored keys: after a rename the old value is no longer found and the default
// is read instead.
const char kLanguage[] = "Language";
const char kManualUpdate[] = "ManualUpdate";
const char kMonthlyUpdate[] = "MonthlyUpdate";
const char kAppManualUpdate[] = "AppManualUpdate";
const char kAppMonthlyUpdate[] = "AppMonthlyUpdate";
const char kLastCheckedDate[] = "LastCheckedDate";
const char kAppLastCheckedDate[] = "AppLastCheckedDate";
const char kWidgetState[] = "WidgetState";
const char kWindowsState[] = "WindowsState";
const char kWindowsGeometry[] = "WindowsGeometry";

// The store is named explicitly, whatever names the application object carries.
class Store
{
public:
    Store()
        : settings(QLatin1String(ZR::kOrganisation), QLatin1String(ZR::kSettingsApplication))
    {
        settings.beginGroup(QLatin1String(ZR::kSettingsGroup));
    }
    ~Store() { settings.endGroup(); }
    QSettings settings;
};

QByteArray readBytes(const char* key)
{
    Store store;
    return store.settings.value(QLatin1String(key)).toByteArray();
}

void writeBytes(const char* key, const QByteArray& bytes)
{
    Store store;
    store.settings.setValue(QLatin1String(key), bytes);
}
} // namespace

ZRSettings* ZRSettings::getInstance()
{
    if (!m_Instance)
        m_Instance = new ZRSettings();
    return m_Instance;
}

ZRSettings::ZRSettings()
{
    readSettings();
}

namespace {
// Every stored value with its key and its default, in one list that reading,
// writing and resetting all walk.
template <typename Visit> void forEachStoredValue(ZRSettings& settings, Visit visit)
{
    // The field types differ, so a visitor must be generic. A field added here is read, written
    // and reset with no other change.
    visit(kLanguage, settings.m_iLanguage, qint32(0));
    visit(kManualUpdate, settings.m_bManualUpdate, false);
    visit(kMonthlyUpdate, settings.m_bMonthlyUpdate, false);
    visit(kAppManualUpdate, settings.m_bAppManualUpdate, false);
    visit(kAppMonthlyUpdate, settings.m_bAppMonthlyUpdate, false);
    visit(kLastCheckedDate, settings.m_dtLastCheckedDate, QDateTime());
    visit(kAppLastCheckedDate, settings.m_dtAppLastCheckedDate, QDateTime());
}
} // namespace

void ZRSettings::readSettings()
{
    // The mutex is not recursive, so a caller that holds it must not call this. The store is
    // declared after the lock and is therefore destroyed first, still under it.
    QMutexLocker lock(&m_mutex);
    Store store;
    // The fallback serves a missing key: without ManualUpdate in the store, the field becomes
    // false.
    forEachStoredValue(*this, [&store](const char* key, auto& field, const auto& fallback) {
        using Field = std::decay_t<decltype(field)>;
        // A value that does not convert reads as its type's default.
        field = store.settings.value(QLatin1String(key), fallback).template value<Field>();
    });
}

void ZRSettings::writeSettings()
{
    QMutexLocker lock(&m_mutex);
    Store store;
    forEachStoredValue(*this, [&store](const char* key, const auto& field, const auto&) {
        store.settings.setValue(QLatin1String(key), field);
    });
}

void ZRSettings::resetToDefaults()
{
    QMutexLocker lock(&m_mutex);
    forEachStoredValue(*this, [](const char*, auto& field, const auto& fallback) { field = fallback; });
    // Not in the list, which would store them, so they are reset by hand.
    m_iUsbRecordLevel = 12;
    m_iUsbPlaybackMix = 50;
}

QByteArray ZRSettings::widgetState()
{
    return readBytes(kWidgetState);
}

QByteArray ZRSettings::windowsState()
{
    return readBytes(kWindowsState);
}

QByteArray ZRSettings::windowsGeometry()
{
    return readBytes(kWindowsGeometry);
}

void ZRSettings::saveWidgetState(const QByteArray& state)
{
    writeBytes(kWidgetState, state);
}

void ZRSettings::saveWindowsState(const QByteArray& state)
{
    writeBytes(kWindowsState, state);
}

void ZRSettings::saveWindowsGeometry(const QByteArray& geometry)
{
    writeBytes(kWindowsGeometry, geometry);
}

QString ZRSettings::updateServer()
{
    Store store;
    return store.settings.value(QLatin1String(ZR::kUpdateServerKey), QLatin1String(ZR::kUpdateServerDefault))
        .toString();
}

ZRSettings::DownloadPace ZRSettings::downloadPace()
{
    Store store;
    bool rateOk = false;
    bool windowOk = false;
    const qint64 rate = store.settings.value(QLatin1String(ZR::kDownloadMinimumRateKey)).toLongLong(&rateOk);
    const int window = store.settings.value(QLatin1String(ZR::kDownloadRateWindowKey)).toInt(&windowOk);
    DownloadPace pace { ZR::kDownloadMinimumRateDefault, ZR::kDownloadRateWindowMsDefault };
    // Each value is checked on its own. A missing or non-numeric rate leaves rateOk false; a
    // stored rate of 0 with a window of 5000 gives the default rate and 5000 ms.
    if (rateOk && rate > 0 && rate <= 1024 * 1024 * 1024)
        pace.minimumBytesPerSecond = rate;
    if (windowOk && window >= 10 && window <= 3600 * 1000)
        pace.windowMs = window;
    return pace;
}
