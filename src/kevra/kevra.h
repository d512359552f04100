#pragma once

// The box store as the rest of the program sees it.
#include "kevra/box/box.h"
#include "kevra/box/box_listenable.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/box/kevra_x.h"
#include "kevra/error.h"
#include "kevra/future.h"
#include "kevra/value.h"
