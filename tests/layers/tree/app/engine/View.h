#pragma once
#include "annotations/Kind.h"
#include "VQThing.h"
