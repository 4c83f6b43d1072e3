#include "shell/ZVRateUsService.h"

#include "foundation/UserDefaults.h"

ZVRateUsService& ZVRateUsService::shared()
{
    static ZVRateUsService service;
    return service;
}

void ZVRateUsService::start()
{
    UserDefaults::standard().registerDefaults({
        {LongRunCountKey, 0},
        {LastAgreeRateUsTimeKey, 0},
        {LastDismissRateUsTimeKey, 0},
    });
}
