#pragma once

// The box store as the rest of the program sees it: no header here pulls in how it is built.
#include "kevra/box/box.h"
#include "kevra/box/box_listenable.h"
#include "kevra/engine.h"
#include "kevra/error.h"
#include "kevra/future.h"
#include "kevra/key.h"
#include "kevra/value.h"
