#pragma once
#include "engine/View.h"
#include "VQThing.h"
#include <foundation/Store.h>
#include "Missing.h"
