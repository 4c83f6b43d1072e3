#pragma once
#include "support/Helper.h"
#include "graphics/Art.h" // a comment; with a semicolon
