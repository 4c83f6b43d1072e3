#pragma once
#include "graphics/Art.h"
