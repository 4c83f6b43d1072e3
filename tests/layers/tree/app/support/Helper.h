#pragma once
#include <QString>
#include "foundation/Store.h"
