#include "engine/schema/schema_family.h"
