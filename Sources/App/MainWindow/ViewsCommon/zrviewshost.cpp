#include "zrviewshost.h"

ZRViewsHost* ZRViewsHost::instance()
{
    // Lives as long as the process: views connect to it from anywhere.
    static ZRViewsHost* host = new ZRViewsHost(nullptr);
    return host;
}
