#include "support/Helper.h"
