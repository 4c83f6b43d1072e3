#include "Kind.h"
#include "engine/View.h"
