#include "engine/ZVStartupImages.h"

#include "engine/ZVDrawnImage.h"
#include "engine/ZVTypeIconImages.h"

void ZVRegisterStartupImages()
{
    ZVRegisterTypeIconImages();
    ZVDrawnImage::makeImages();
}
