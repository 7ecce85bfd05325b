// Where the SI tables come from.
#pragma once
#include "emulator/tables/carousel.h"
#include "emulator/tables/tables.h"
