#include "shell/Window.h"
#include "engine/View.h"
