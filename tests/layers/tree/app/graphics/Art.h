#pragma once
#include "support/Helper.h"
