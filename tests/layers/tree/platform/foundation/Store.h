#pragma once
#include "VQThing.h"
