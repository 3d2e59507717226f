#include "vcl/canvas.h"
