/*
 * Creates the shared signal object on the first call and never deletes it.
 */
#include "zrconnectionevents.h"

ZRConnectionEvents* ZRConnectionEvents::instance()
{
    static ZRConnectionEvents* events = new ZRConnectionEvents();
    return events;
}
