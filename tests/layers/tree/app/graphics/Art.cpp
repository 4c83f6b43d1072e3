#include "Art.h"
#include "engine/annotations/Kind.h"
