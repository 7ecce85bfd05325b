// Where the SI tables come from.
#pragma once
#include "emulator/tables/tables.h"
