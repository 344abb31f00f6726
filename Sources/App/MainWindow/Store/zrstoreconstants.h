#pragma once
// The preset cache's database names, bank size and factory read time limit.
namespace ZR {

inline const char kDatabaseConnection[] = "TarvoZudorirer";
inline const char kDatabaseDriver[] = "QSQLITE";
inline const char kDatabaseFile[] = "TarvoZudorirer.db.sqlite";
inline const char kDatabaseUser[] = "TarvoZudorirer";
// The database password lives in the settings store; SQLite ignores it.
inline const char kDatabasePasswordKey[] = "DatabasePassword";
inline const char kDatabasePasswordDefault[] = "pld@794";
inline constexpr int kPresetsPerBank = 3;
inline constexpr float kFactoryReadTimeoutSeconds = 15.0f;

} // namespace ZR
