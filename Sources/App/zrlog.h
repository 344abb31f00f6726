#pragma once
// Diagnostic line helpers: every line goes through Qt's message functions with
// the call site's context. The format is always a string literal; outside text
// (names, paths, device text) only ever travels as an argument.
#include <QMessageLogger>

namespace ZRLog {
// The source file's name without its folders.
constexpr const char* baseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}
} // namespace ZRLog

#define ZR_LOGGER QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO)

// "Enter Time: ..., Function: ..., File: ..., Line: ..." at function entry.
#define ZR_ENTER() \
    ZR_LOGGER.debug("Enter Time: %s, Function: %s, File: %s, Line: %d", __TIME__, __func__, \
                    ZRLog::baseName(__FILE__), __LINE__)

// "Exit  Time: ..." at function exit (two blanks after Exit).
#define ZR_EXIT() \
    ZR_LOGGER.debug("Exit  Time: %s, Function: %s, File: %s, Line: %d", __TIME__, __func__, \
                    ZRLog::baseName(__FILE__), __LINE__)

// The message form: "Log   Time: ..., Msg: ""<fmt>" with the message's own arguments.
#define ZR_LOG(fmt, ...) \
    ZR_LOGGER.debug("\"Log   Time: %s, Function: %s, File: %s, Line: %d, Msg: \"\"" fmt "\"", \
                    __TIME__, __func__, ZRLog::baseName(__FILE__), __LINE__, ##__VA_ARGS__)

// The same message form at warning level (SQL failures, null guards, download failures).
#define ZR_WARN(fmt, ...) \
    ZR_LOGGER.warning("\"Log   Time: %s, Function: %s, File: %s, Line: %d, Msg: \"\"" fmt "\"", \
                      __TIME__, __func__, ZRLog::baseName(__FILE__), __LINE__, ##__VA_ARGS__)

// A plain message line with no fixed prefix ("Close Event", "Db path: %s", ...).
#define ZR_PLAIN(fmt, ...) ZR_LOGGER.debug(fmt, ##__VA_ARGS__)
#define ZR_PLAIN_WARN(fmt, ...) ZR_LOGGER.warning(fmt, ##__VA_ARGS__)
