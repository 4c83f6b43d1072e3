#include "Art.h"
#include "annotations/Kind.h"
