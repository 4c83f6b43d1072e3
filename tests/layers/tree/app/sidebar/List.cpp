#include "pickers/Picker.h"
