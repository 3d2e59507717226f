#include "vcl/grid.h"
