#include "zrsettings.h"

#include "zrconstants.h"

#include <QSettings>

ZRSettings* ZRSettings::m_Instance = nullptr;

namespace {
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

void ZRSettings::readSettings()
{
    QMutexLocker lock(&m_mutex);
    Store store;
    QSettings& s = store.settings;
    // A value that does not convert reads as its type's default.
    m_iLanguage = s.value(QLatin1String(kLanguage), 0).toInt();
    m_bManualUpdate = s.value(QLatin1String(kManualUpdate), false).toBool();
    m_bMonthlyUpdate = s.value(QLatin1String(kMonthlyUpdate), false).toBool();
    m_bAppManualUpdate = s.value(QLatin1String(kAppManualUpdate), false).toBool();
    m_bAppMonthlyUpdate = s.value(QLatin1String(kAppMonthlyUpdate), false).toBool();
    m_dtLastCheckedDate = s.value(QLatin1String(kLastCheckedDate), QDateTime()).toDateTime();
    m_dtAppLastCheckedDate = s.value(QLatin1String(kAppLastCheckedDate), QDateTime()).toDateTime();
}

void ZRSettings::writeSettings()
{
    QMutexLocker lock(&m_mutex);
    Store store;
    QSettings& s = store.settings;
    s.setValue(QLatin1String(kLanguage), m_iLanguage);
    s.setValue(QLatin1String(kManualUpdate), m_bManualUpdate);
    s.setValue(QLatin1String(kMonthlyUpdate), m_bMonthlyUpdate);
    s.setValue(QLatin1String(kAppManualUpdate), m_bAppManualUpdate);
    s.setValue(QLatin1String(kAppMonthlyUpdate), m_bAppMonthlyUpdate);
    s.setValue(QLatin1String(kLastCheckedDate), m_dtLastCheckedDate);
    s.setValue(QLatin1String(kAppLastCheckedDate), m_dtAppLastCheckedDate);
}

void ZRSettings::resetToDefaults()
{
    QMutexLocker lock(&m_mutex);
    m_iLanguage = 0;
    m_bManualUpdate = false;
    m_bMonthlyUpdate = false;
    m_bAppManualUpdate = false;
    m_bAppMonthlyUpdate = false;
    m_dtLastCheckedDate = QDateTime();
    m_dtAppLastCheckedDate = QDateTime();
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
