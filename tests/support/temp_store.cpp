#include "support/temp_store.h"
