#include "foundation/Store.h"
#include "engine/View.h"
