#include "property_list_model.h"
