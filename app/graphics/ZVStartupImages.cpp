/*
 * Runs the two registration steps for named images, type icons first.
 */
#include "graphics/ZVStartupImages.h"

#include "graphics/ZVDrawnImage.h"
#include "graphics/ZVTypeIconImages.h"

void ZVRegisterStartupImages()
{
    ZVRegisterTypeIconImages();
    ZVDrawnImage::makeImages();
}
